// The general options screen: nineteen option lines of the current mission, each stepped in
// place through its range with Up and Down.
#include <cstdint>

#include "challenge/option_fields.h"
#include "editor/frame.h"
#include "editor/screens.h"

namespace quib {

std::int16_t StepOptionValue(Editor& editor, int slot, int column, int row, std::int16_t step,
                             std::int16_t minimum, std::int16_t maximum, OptionDisplay kind) {
  Console& console = editor.console;
  ChallengeSet& set = editor.challenge_set;
  const int mission = editor.current_mission;
  bool finished = false;
  for (;;) {
    console.MoveTo(column, row);
    if (kind != OptionDisplay::Controller) {
      console.Write(OptionBlank(kind));
      console.MoveTo(column, row);
    }
    console.Write(OptionValueText(kind, Slot(set, mission, slot)));

    std::int32_t value = Slot(set, mission, slot);
    const std::uint8_t key = console.ReadKey();
    if (key == kKeyExtended) {
      const std::uint8_t scan = console.ReadKey();
      if (scan == kScanUp) value = AddToSlot(value, step);
      if (scan == kScanDown) value = AddToSlot(value, -static_cast<std::int32_t>(step));
    } else if (key == kKeyEnter) {
      finished = true;
    }
    if (value > maximum) value = minimum;
    if (value < minimum) value = maximum;
    SetSlot(set, mission, slot, value);
    if (finished) return Low16(value);
  }
}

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
    WriteAt(console, 5, 23, "Enter Option : ");
    PlacePromptCursor(console);

    std::uint8_t key = console.ReadKey();
    SwallowExtendedKey(console, key);
    key = UpperKey(key);
    console.WriteChar(key);

    if (key == 'Q' || key == kKeyEsc) {
      leaving = true;
    } else if (const OptionLine* line = LineForKey(kOptionLines, key)) {
      const std::int16_t value = StepOptionValue(editor, line->slot, line->value_column, line->row,
                                                 line->step, line->minimum, line->maximum,
                                                 line->kind);
      SetSlot(editor.challenge_set, editor.current_mission, line->slot, value);
    }
  }
}

}  // namespace quib
