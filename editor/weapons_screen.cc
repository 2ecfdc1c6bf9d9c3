// The weapons screen: the ammunition of sixteen weapons of the current mission, each edited in
// place on the ring On, Off, 1..25.
#include <cstdint>

#include "challenge/find_by_key.h"
#include "challenge/option_fields.h"
#include "editor/console_conventions.h"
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

// Shows the current mission's ammunition slot of line at the line's value column over three
// blanks; the cursor rests right after the text.
void ShowAmmo(Editor& editor, const WeaponLine& line) {
  Console& console = editor.console;
  console.MoveTo(line.value_column, line.row);
  console.Write(kAmmoBlank);
  console.MoveTo(line.value_column, line.row);
  console.Write(AmmoText(Slot(editor.challenge_set, editor.current_mission, line.slot)));
}

// Edits the current mission's ammunition slot of line until Enter, with the key legend on
// screen; the value stays on the ring On, Off, 1..25.
void EditAmmo(Editor& editor, const WeaponLine& line) {
  Console& console = editor.console;
  ChallengeSet& set = editor.challenge_set;
  const int mission = editor.current_mission;
  for (const LegendLine& legend : kLegend) {
    console.MoveTo(legend.column, legend.row);
    console.Write(legend.text);
  }
  console.MoveTo(line.value_column + 1, line.row);

  bool finished = false;
  while (!finished) {
    std::int32_t value = Slot(set, mission, line.slot);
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
    SetSlot(set, mission, line.slot, value);
    ShowAmmo(editor, line);
  }
}

}  // namespace

void EditWeapons(Editor& editor) {
  Console& console = editor.console;
  bool leaving = false;
  while (!leaving) {
    DrawHeader(editor);
    for (const WeaponLine& line : kWeaponLines) {
      console.MoveTo(line.label_column, line.row);
      console.Write(line.label);
      ShowAmmo(editor, line);
    }
    WriteAt(console, 7, 20, "Q: Quit Weapon Editor");
    WritePrompt(console);

    const std::uint8_t key = ReadOptionKey(console, ScanCode::kSwallow);
    if (key == 'Q' || key == kKeyEsc) {
      leaving = true;
    } else if (const WeaponLine* line = FindByKey(kWeaponLines, key)) {
      EditAmmo(editor, *line);
    }
  }
}

}  // namespace quib
