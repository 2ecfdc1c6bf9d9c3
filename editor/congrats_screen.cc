/*
 * Hands the shared text-screen routine the congratulations screen's description, kCongratsScreen.
 */
#include "editor/screens.h"
#include "editor/text_screen.h"

namespace quib {

void EditCongratsText(Editor& editor) { RunTextScreen(editor, kCongratsScreen); }

}  // namespace quib
