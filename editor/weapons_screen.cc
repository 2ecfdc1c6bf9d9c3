// The weapons screen: the ammunition of sixteen weapons of the current mission, each edited in
// place on the ring On, Off, 1..25.
#include <cstdint>

#include "challenge/option_fields.h"
#include "editor/frame.h"
#include "editor/screens.h"

namespace quib {
namespace {

struct LegendLine {
  int column;
  int row;
  const char* text;
};

// Shown while one weapon is edited; the next full draw removes it.
constexpr LegendLine kLegend[] = {
    {26, 15, "Up     : + 1"},  {43, 15, "Down   : - 1"}, {26, 16, "Pg Up  : + 5"},
    {43, 16, "Pg Dwn : - 5"},  {26, 17, "Right  : On"},  {43, 17, "Left   : Off"},
    {26, 18, "Enter  : Finish"},
};


}  // namespace

void ShowAmmo(Editor& editor, int slot, int column, int row) {
  Console& console = editor.console;
  console.MoveTo(column, row);
  console.Write(kAmmoBlank);
  console.MoveTo(column, row);
  console.Write(AmmoText(Slot(editor.challenge_set, editor.current_mission, slot)));
}

void EditAmmo(Editor& editor, int slot, int column, int row) {
  Console& console = editor.console;
  ChallengeSet& set = editor.challenge_set;
  const int mission = editor.current_mission;
  for (const LegendLine& line : kLegend) {
    console.MoveTo(line.column, line.row);
    console.Write(line.text);
  }
  console.MoveTo(column + 1, row);

  bool finished = false;
  while (!finished) {
    std::int32_t value = Slot(set, mission, slot);
    const std::uint8_t key = console.ReadKey();
    if (key == kKeyExtended) {
      switch (console.ReadKey()) {
        case kScanUp: value = AddToSlot(value, 1); break;
        case kScanDown: value = AddToSlot(value, -1); break;
        case kScanPgUp: value = AddToSlot(value, kAmmoPageStep); break;
        case kScanPgDn: value = AddToSlot(value, -kAmmoPageStep); break;
        case kScanRight: value = kAmmoOn; break;
        case kScanLeft: value = kAmmoOff; break;
        default: break;
      }
    } else if (key == kKeyEnter) {
      finished = true;
    }
    if (value < kAmmoMinimum) value = kAmmoMaximum;
    if (value > kAmmoMaximum) value = kAmmoMinimum;
    SetSlot(set, mission, slot, value);
    ShowAmmo(editor, slot, column, row);
  }
}

void EditWeapons(Editor& editor) {
  Console& console = editor.console;
  bool leaving = false;
  while (!leaving) {
    DrawHeader(editor);
    for (const WeaponLine& line : kWeaponLines) {
      console.MoveTo(line.label_column, line.row);
      console.Write(line.label);
      ShowAmmo(editor, line.slot, line.value_column, line.row);
    }
    WriteAt(console, 7, 20, "Q: Quit Weapon Editor");
    WriteAt(console, 5, 23, "Enter Option : ");
    PlacePromptCursor(console);

    std::uint8_t key = UpperKey(console.ReadKey());
    SwallowExtendedKey(console, key);
    console.WriteChar(key);

    if (key == 'Q' || key == kKeyEsc) {
      leaving = true;
    } else if (const WeaponLine* line = LineForKey(kWeaponLines, key)) {
      EditAmmo(editor, line->slot, line->value_column, line->row);
    }
  }
}

}  // namespace quib
