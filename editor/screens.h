// The five editing screens the main menu opens; each runs until Q or Esc and works on the
// editor's current mission (the congratulations screen on the campaign's one CongratsText).
#ifndef QUIB_EDITOR_SCREENS_H_
#define QUIB_EDITOR_SCREENS_H_

#include <cstdint>

#include "challenge/option_fields.h"
#include "editor/editor.h"

namespace quib {

void EditMissionText(Editor& editor);     // mission_text_screen.cc
void EditCpuTeam(Editor& editor);         // cpu_team_screen.cc
void EditGeneralOptions(Editor& editor);  // options_screen.cc
void EditWeapons(Editor& editor);         // weapons_screen.cc
void EditCongratsText(Editor& editor);    // congrats_screen.cc

// Steps the current mission's slot in place with Up and Down, showing it at (column, row) in
// kind at entry and after every key but Enter. After every key the slot is brought into range:
// above the maximum it goes on at the minimum, then below the minimum at the maximum. Ends on
// Enter with the slot's low 16 bits, signed.                               (options_screen.cc)
std::int16_t StepOptionValue(Editor& editor, int slot, int column, int row, std::int16_t step,
                             std::int16_t minimum, std::int16_t maximum, OptionDisplay kind);
// Shows the current mission's ammunition slot at (column, row) over three blanks; the cursor
// rests right after the text.                                              (weapons_screen.cc)
void ShowAmmo(Editor& editor, int slot, int column, int row);
// Edits the current mission's ammunition slot shown at (column, row) until Enter, with the key
// legend on screen; the value stays on the ring On, Off, 1..25.           (weapons_screen.cc)
void EditAmmo(Editor& editor, int slot, int column, int row);

}  // namespace quib

#endif  // QUIB_EDITOR_SCREENS_H_
