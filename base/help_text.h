// What the programs' --help texts share: a paragraph's words wrapped to fit a console of 80
// columns, and the words that differ per system (one file per system: the manual's name).
#ifndef QUIB_BASE_HELP_TEXT_H_
#define QUIB_BASE_HELP_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quib {

// The most characters a line of help holds: an 80-column console's, less the last column,
// after which a console (Windows') moves to the next line before the line's end comes.
inline constexpr std::size_t kHelpColumns = 79;

// paragraph's words (separated by single spaces, no newline) as lines of at most width
// characters, each ended by end_of_line, broken only at spaces; a word longer than width
// stands alone on its line. Characters are counted as bytes: help texts are ASCII.
std::string Wrapped(std::string_view paragraph, std::string_view end_of_line = "\n",
                    std::size_t width = kHelpColumns);

// How a user of this system finds program's manual (posix_help_text.cc, win32_help_text.cc):
// "quibtask(1)", a man page, on POSIX; "quibtask.html", the HTML manual beside the programs, on
// Windows.
std::string ManualName(std::string_view program);

// What the editor runs in: "a terminal" on POSIX, "a console window" on Windows.
std::string_view ConsoleWords();

// What ends the editor without its choosing and keeps the unsaved edits, as the subject of a
// sentence: "A signal or a closed terminal" on POSIX, "Ctrl+C or Ctrl+Break" on Windows.
std::string_view UnchosenEndWords();

}  // namespace quib

#endif  // QUIB_BASE_HELP_TEXT_H_
