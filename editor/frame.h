// The editor's frame: start-up, the main menu, mission change, save and quit. The console
// conventions the menu shares with every screen are in console_conventions.h.
#ifndef QUIB_EDITOR_FRAME_H_
#define QUIB_EDITOR_FRAME_H_

#include <string>
#include <vector>

#include "base/status.h"
#include "editor/editor.h"

namespace quib {

// Start-up. args are the command-line arguments after the program name, taken as words by
// ArgumentWords (blanks at their ends removed; an empty one is no word). Fills the editor's
// challenge set from the named file, or from the default campaign when the file does not
// exist (and sets editor.file_is_new). Refusals carry the exact text to print ("Usage :
// quibtask [filename]" and an empty line, or "Invalid challenge mode" and a newline; beside the
// latter, editor.refusal_detail says what size was found and expected, and NewCampaignWay); a
// file error its line.
Status LoadChallenge(Editor& editor, const std::vector<std::string>& args);

// How a user of this build makes a new campaign instead, for the line that refuses a file of
// the wrong size: a command where the editor runs from a command line
// (command_line_new_campaign.cc), the page's New button in the browser (web_new_campaign.cc).
const char* NewCampaignWay();

// One pass of the main menu: draws it, reads one option key, performs the option.
void MainMenu(Editor& editor);
// Steps the current mission with Up and Down on the shown menu until Enter.
void ChangeMission(Editor& editor);
// Saves the challenge set; sets the quit flag on success, else leaves the error line in
// editor.message and the editor as it was. The save writes only while the file holds what
// was loaded (nothing, for a new one); where it has changed, nothing is written, the edits are
// kept beside it (KeepEditsAside), editor.message says so and where they are, and
// editor.replace_changed is set: the S right after it comes here with replace_changed, and
// that save replaces the file as it is.
void SaveAndQuit(Editor& editor, bool replace_changed = false);

// The whole run after start-up: main menu passes until the quit flag, then a cleared screen.
void RunEditor(Editor& editor);

}  // namespace quib

#endif  // QUIB_EDITOR_FRAME_H_
