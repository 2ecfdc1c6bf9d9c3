// The editor's only text entry: appending to and erasing from the end of one field drawn on the
// screen, ended by Enter.
#ifndef QUIB_EDITOR_LINE_EDITOR_H_
#define QUIB_EDITOR_LINE_EDITOR_H_

#include <string>

#include "challenge/challenge_set.h"
#include "challenge/text_fields.h"  // IsAllowedChar, the filter of typed keys
#include "console/console.h"

namespace quib {

// Lets the user edit the first max_length characters of initial_text (the stored field passed
// whole, at most 255 bytes and at least max_length long), shown on row `row` with character p in
// column column_base + p. The cursor starts behind the last of those characters that is not a
// space (0x20); allowed keys are appended there as typed, Backspace blanks the last one, a
// special key (0 and its scan code) and every other code do nothing; Enter ends the entry.
// Returns exactly max_length bytes: the field's first max_length characters, a..z upper-cased,
// every other byte as it stands. Bytes after max_length are neither shown nor returned.
std::string EditLine(Console& console, int max_length, int column_base, int row,
                     ConstBytes initial_text);

}  // namespace quib

#endif  // QUIB_EDITOR_LINE_EDITOR_H_
