// The in-memory console for tests: an 80x25 grid of bytes and a cursor following the console's
// rules, and a script of key codes; reading past the script throws KeyboardClosed.
#ifndef QUIB_EDITOR_MEMORY_CONSOLE_H_
#define QUIB_EDITOR_MEMORY_CONSOLE_H_

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "editor/console.h"

namespace quib {

class MemoryConsole final : public Console {
 public:
  MemoryConsole();

  void Clear() override;
  void MoveTo(int column, int row) override;
  void Write(std::string_view bytes) override;
  void WriteChar(std::uint8_t byte) override;
  void EndLine() override;
  std::uint8_t ReadKey() override;

  // Appends key codes to the script; Keys("1P") adds '1' and 'P'.
  void Keys(std::string_view codes);
  void Key(std::uint8_t code) { keys_.push_back(code); }
  void Special(std::uint8_t scan) { Key(kKeyExtended); Key(scan); }
  std::size_t KeysLeft() const { return keys_.size(); }

  // The byte in a cell, (1, 1) top left.
  std::uint8_t Cell(int column, int row) const;
  // A row as text, NUL cells shown as blanks, trailing blanks dropped.
  std::string Row(int row) const;
  // The whole screen, 25 rows joined by '\n' as Row gives them.
  std::string Screen() const;
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  // Cursor positions at which each key so far was read, as {column, row}.
  const std::vector<std::pair<int, int>>& ReadPositions() const { return read_positions_; }
  // Number of times the screen was cleared.
  int Clears() const { return clears_; }
  // Writes that landed outside the 80x25 grid (never expected).
  int StrayWrites() const { return stray_writes_; }

 private:
  void Put(std::uint8_t byte);
  void ScrollIfNeeded();

  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  std::deque<std::uint8_t> keys_;
  std::vector<std::pair<int, int>> read_positions_;
  int clears_ = 0;
  int stray_writes_ = 0;
};

}  // namespace quib

#endif  // QUIB_EDITOR_MEMORY_CONSOLE_H_
