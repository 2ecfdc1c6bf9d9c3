// The editor's console: an 80x25 grid of 8-bit cells with one cursor, written through a few
// operations, and a keyboard read one code at a time (a special key as 0, then its scan code).
#ifndef QUIB_CONSOLE_CONSOLE_H_
#define QUIB_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quib {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Key codes. A special key is read as kKeyExtended, then one of the scan codes.
inline constexpr std::uint8_t kKeyExtended = 0;
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF1 = 59;  // F1..F10 are 59..68

// Columns and rows count from 1. Writing past column 80 goes on at column 1 of the next row;
// ending the line at row 25 scrolls the grid up one row. A NUL cell shows as a blank.
class Console {
 public:
  virtual ~Console() = default;
  // Every cell blank (NUL), cursor at (1, 1).
  virtual void Clear() = 0;
  virtual void MoveTo(int column, int row) = 0;
  // Writes the bytes from the cursor to the right; the cursor ends just after them.
  virtual void Write(std::string_view bytes) = 0;
  virtual void WriteChar(std::uint8_t byte) = 0;
  // Decimal, a minus sign when negative, no leading zeros or blanks.
  void WriteInt(std::int32_t value) { Write(std::to_string(value)); }
  // Cursor to column 1 of the next row.
  virtual void EndLine() = 0;
  // Waits for one key code, shows the cursor where it stands while waiting.
  virtual std::uint8_t ReadKey() = 0;
};

// Thrown by a console whose keyboard has gone (the terminal hung up, a test script ran out);
// caught in main, which ends the program without saving.
struct KeyboardClosed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace quib

#endif  // QUIB_CONSOLE_CONSOLE_H_
