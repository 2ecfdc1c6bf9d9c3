// For tests: a console with a script of key codes over the product's cell grid; reading past the
// script throws KeyboardClosed, and the cursor position of every read is kept.
#ifndef QUIB_TESTING_SCRIPTED_CONSOLE_H_
#define QUIB_TESTING_SCRIPTED_CONSOLE_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_grid.h"

namespace quib {

class ScriptedConsole final : public GridConsole {
 public:
  std::uint8_t ReadKey() override;

  // Appends key codes to the script; Keys("1P") adds '1' and 'P'.
  void Keys(std::string_view codes);
  void Key(std::uint8_t code) { keys_.push_back(code); }
  void Special(std::uint8_t scan) { Key(kKeyExtended); Key(scan); }
  std::size_t KeysLeft() const { return keys_.size(); }
  // Cursor positions at which each key so far was read, as {column, row}.
  const std::vector<std::pair<int, int>>& ReadPositions() const { return read_positions_; }

  // The grid as written (cell_grid.h).
  std::uint8_t Cell(int column, int row) const { return grid().Cell(column, row); }
  std::string Row(int row) const { return grid().Row(row); }
  std::string Screen() const { return grid().Screen(); }
  int CursorColumn() const { return grid().CursorColumn(); }
  int CursorRow() const { return grid().CursorRow(); }
  int Clears() const { return grid().Clears(); }
  int StrayWrites() const { return grid().StrayWrites(); }

 private:
  std::deque<std::uint8_t> keys_;
  std::vector<std::pair<int, int>> read_positions_;
};

}  // namespace quib

#endif  // QUIB_TESTING_SCRIPTED_CONSOLE_H_
