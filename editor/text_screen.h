// The one pass loop of the three text screens (mission texts, computer team, congratulations):
// drawing a screen's field table, reading one option key per pass and editing the chosen field.
#ifndef QUIB_EDITOR_TEXT_SCREEN_H_
#define QUIB_EDITOR_TEXT_SCREEN_H_

#include "challenge/text_fields.h"
#include "editor/editor.h"

namespace quib {

// Runs the screen until Q, q or Esc. Each pass redraws the whole screen from a working copy of
// the block taken afresh from the challenge set, reads a single key code (the scan code of a
// special key is the next pass's option key), edits the field whose key it is, and writes the
// whole copy back. A field's bytes after its editable characters are never written.
void RunTextScreen(Editor& editor, const TextScreen& screen);

}  // namespace quib

#endif  // QUIB_EDITOR_TEXT_SCREEN_H_
