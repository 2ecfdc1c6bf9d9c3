// The console conventions every editor screen shares, the main menu's included: the header,
// write-at, the option prompt on row 23 and the reading of one option key at it.
#ifndef QUIB_EDITOR_CONSOLE_CONVENTIONS_H_
#define QUIB_EDITOR_CONSOLE_CONVENTIONS_H_

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "editor/editor.h"

namespace quib {

inline constexpr int kPromptColumn = 5;
inline constexpr int kPromptRow = 23;
inline constexpr std::string_view kPrompt = "Enter Option : ";
// Where an option key is read and echoed: just after the prompt.
inline constexpr int kPromptCursorColumn = kPromptColumn + static_cast<int>(kPrompt.size());
static_assert(kPromptCursorColumn == 20);

// Clears the screen and draws the title, subtitle and "Current Mission : N" (N from column 49).
void DrawHeader(Editor& editor);
// Writes text at (column, row), then ends the line: the cursor is left at (1, row + 1).
void WriteAt(Console& console, int column, int row, std::string_view text);
// Writes the prompt at (kPromptColumn, kPromptRow) with WriteAt.
void WritePrompt(Console& console);

// What ReadOptionKey does with the scan code that follows the 0 of a special key.
enum class ScanCode {
  kSwallow,  // read and dropped with its 0 (the main menu, general options, weapons)
  kKeep,     // left unread: it is the next option key (the three text screens)
};
// Puts the cursor just after the prompt, reads one key code there (and, for ScanCode::kSwallow,
// the scan code after a 0), and echoes it upper-cased at the cursor. Returns the echoed code.
std::uint8_t ReadOptionKey(Console& console, ScanCode scan_code);

// After a zero key code, reads and drops the scan code that follows; otherwise nothing.
void SwallowExtendedKey(Console& console, std::uint8_t key);
// a..z to A..Z; every other code unchanged.
std::uint8_t UpperKey(std::uint8_t key);

}  // namespace quib

#endif  // QUIB_EDITOR_CONSOLE_CONVENTIONS_H_
