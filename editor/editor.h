// The editor's whole state, one struct passed by reference to every screen: the campaign being
// edited, the file it came from, the current mission, the quit flag and the I/O seams.
#ifndef QUIB_EDITOR_EDITOR_H_
#define QUIB_EDITOR_EDITOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "challenge/challenge_set.h"
#include "console/console.h"

namespace quib {

// Where the main menu shows its message, and how many screen columns the line may fill (to the
// last column). The message is UTF-8 text; the menu draws it in code page 437 (Cp437FromUtf8).
inline constexpr int kMessageColumn = 5;
inline constexpr int kMessageRow = 22;
inline constexpr std::size_t kMessageWidth = kScreenColumns - kMessageColumn + 1;

struct Editor {
  Editor(Console& console, FileSystem& fs) : console(console), fs(fs) {}

  ChallengeSet challenge_set;
  std::string challenge_file;        // the command-line argument as typed
  FileIdentity challenge_identity;   // the file it led to at load: the only one a save writes
  std::int16_t current_mission = 1;  // 1..25
  bool quit_flag = false;
  std::string message;               // one line the main menu shows once (a failed save), UTF-8
  bool replace_changed = false;      // message warns that the file changed: S now replaces it
  bool file_is_new = false;          // the file did not exist at start-up
  std::string refusal_detail;        // beside a start-up refusal: what was found and expected

  Console& console;
  FileSystem& fs;
};

}  // namespace quib

#endif  // QUIB_EDITOR_EDITOR_H_
