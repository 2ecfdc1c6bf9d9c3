// The editor's frame: start-up, the main menu, mission change, save and quit, and the console
// conventions every screen shares (the header, write-at, the option prompt, special keys).
#ifndef QUIB_EDITOR_FRAME_H_
#define QUIB_EDITOR_FRAME_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "editor/console.h"
#include "editor/editor.h"

namespace quib {

// Clears the screen and draws the title, subtitle and "Current Mission : N" (N from column 49).
void DrawHeader(Editor& editor);
// Writes text at (column, row), then ends the line: the cursor is left at (1, row + 1).
void WriteAt(Console& console, int column, int row, std::string_view text);
// Cursor to (20, 23), just after "Enter Option : ".
void PlacePromptCursor(Console& console);
// After a zero key code, reads and drops the scan code that follows; otherwise nothing.
void SwallowExtendedKey(Console& console, std::uint8_t key);
// a..z to A..Z; every other code unchanged.
std::uint8_t UpperKey(std::uint8_t key);

// Start-up. args are the command-line words after the program name. Fills the editor's
// challenge set from the named file, or from the default campaign when the file does not
// exist. Refusals carry the exact text to print ("Usage : quibtask [filename]" and an empty
// line, or "Invalid challenge mode" and a newline); a file error its line.
Status LoadChallenge(Editor& editor, const std::vector<std::string>& args);

// One pass of the main menu: draws it, reads one option key, performs the option.
void MainMenu(Editor& editor);
// Steps the current mission with Up and Down on the shown menu until Enter.
void ChangeMission(Editor& editor);
// Saves the challenge set; sets the quit flag on success, else leaves the error line in
// editor.message and the editor as it was.
void SaveAndQuit(Editor& editor);

// The whole run after start-up: main menu passes until the quit flag, then a cleared screen.
void RunEditor(Editor& editor);

}  // namespace quib

#endif  // QUIB_EDITOR_FRAME_H_
