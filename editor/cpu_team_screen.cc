/*
 * Hands the shared text-screen routine the CPU team screen's description, kCpuTeamScreen.
 */
#include "editor/screens.h"
#include "editor/text_screen.h"

namespace quib {

void EditCpuTeam(Editor& editor) { RunTextScreen(editor, kCpuTeamScreen); }

}  // namespace quib
