// The five editing screens the main menu opens; each runs until Q or Esc and works on the
// editor's current mission (the congratulations screen on the campaign's one CongratsText).
#ifndef QUIB_EDITOR_SCREENS_H_
#define QUIB_EDITOR_SCREENS_H_

#include "editor/editor.h"

namespace quib {

void EditMissionText(Editor& editor);     // mission_text_screen.cc
void EditCpuTeam(Editor& editor);         // cpu_team_screen.cc
void EditGeneralOptions(Editor& editor);  // options_screen.cc
void EditWeapons(Editor& editor);         // weapons_screen.cc
void EditCongratsText(Editor& editor);    // congrats_screen.cc

}  // namespace quib

#endif  // QUIB_EDITOR_SCREENS_H_
