/*
 * Runs the shared text screen with the mission text's own description.
 */
#include "editor/screens.h"
#include "editor/text_screen.h"

namespace quib {

void EditMissionText(Editor& editor) { RunTextScreen(editor, kMissionTextScreen); }

}  // namespace quib
