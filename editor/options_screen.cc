// The general options screen: nineteen option lines of the current mission, each stepped in
// place through its range with Up and Down.
#include <cstdint>

#include "challenge/find_by_key.h"
#include "challenge/option_fields.h"
#include "editor/console_conventions.h"
#include "editor/screens.h"

namespace quib {
namespace {

// Steps the current mission's slot of line in place with Up and Down, showing it at the line's
// value column in the line's kind at entry and after every key but Enter. After every key the
// slot is brought into range: above the maximum it goes on at the minimum, then below the
// minimum at the maximum. Ends on Enter with the slot's low 16 bits, signed.
std::int16_t StepOptionValue(Editor& editor, const OptionLine& line) {
  Console& console = editor.console;
  ChallengeSet& set = editor.challenge_set;
  const int mission = editor.current_mission;
  bool finished = false;
  for (;;) {
    console.MoveTo(line.value_column, line.row);
    if (line.kind != OptionDisplay::Controller) {
      console.Write(OptionBlank(line.kind));
      console.MoveTo(line.value_column, line.row);
    }
    console.Write(OptionValueText(line.kind, Slot(set, mission, line.slot)));

    std::int32_t value = Slot(set, mission, line.slot);
    const std::uint8_t key = console.ReadKey();
    if (key == kKeyExtended) {
      const std::uint8_t scan = console.ReadKey();
      if (scan == kScanUp) value = AddToSlot(value, line.step);
      if (scan == kScanDown) value = AddToSlot(value, -static_cast<std::int32_t>(line.step));
    } else if (key == kKeyEnter) {
      finished = true;
    }
    if (value > line.maximum) value = line.minimum;
    if (value < line.minimum) value = line.maximum;
    SetSlot(set, mission, line.slot, value);
    if (finished) return Low16(value);
  }
}

}  // namespace

void EditGeneralOptions(Editor& editor) {
  Console& console = editor.console;
  bool leaving = false;
  while (!leaving) {
    DrawHeader(editor);
    for (const OptionLine& line : kOptionLines) {
      console.MoveTo(line.label_column, line.row);
      console.Write(line.label);
      console.Write(
          OptionValueText(line.kind, Slot(editor.challenge_set, editor.current_mission, line.slot)));
    }
    WriteAt(console, 7, 20, "Q: Quit Options Editor");
    WritePrompt(console);

    const std::uint8_t key = ReadOptionKey(console, ScanCode::kSwallow);
    if (key == 'Q' || key == kKeyEsc) {
      leaving = true;
    } else if (const OptionLine* line = FindByKey(kOptionLines, key)) {
      const std::int16_t value = StepOptionValue(editor, *line);
      SetSlot(editor.challenge_set, editor.current_mission, line->slot, value);
    }
  }
}

}  // namespace quib
