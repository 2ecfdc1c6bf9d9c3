// The product's screen: an 80x25 grid of bytes and a cursor that follows the console's writing
// rules, kept in memory by every console and shown by each in its own way.
#ifndef QUIB_CONSOLE_CELL_GRID_H_
#define QUIB_CONSOLE_CELL_GRID_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace quib {

// The writing operations of Console, on a grid of bytes. Columns and rows count from 1.
class CellGrid {
 public:
  CellGrid();

  void Clear();
  void MoveTo(int column, int row);
  void Write(std::string_view bytes);
  void WriteChar(std::uint8_t byte);
  void EndLine();

  // The byte in a cell, (1, 1) top left.
  std::uint8_t Cell(int column, int row) const;
  // A row as text, NUL cells shown as blanks, trailing blanks dropped.
  std::string Row(int row) const;
  // The whole screen, 25 rows joined by '\n' as Row gives them.
  std::string Screen() const;
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  // Number of times the grid was cleared.
  int Clears() const { return clears_; }
  // Writes that landed outside the 80x25 grid (never expected).
  int StrayWrites() const { return stray_writes_; }

 private:
  void Put(std::uint8_t byte);
  void ScrollIfNeeded();

  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  int clears_ = 0;
  int stray_writes_ = 0;
};

// A console whose output goes to a CellGrid: the writing operations are the grid's; how the
// grid is shown and how keys arrive is the subclass's.
class GridConsole : public Console {
 public:
  void Clear() final { grid_.Clear(); }
  void MoveTo(int column, int row) final { grid_.MoveTo(column, row); }
  void Write(std::string_view bytes) final { grid_.Write(bytes); }
  void WriteChar(std::uint8_t byte) final { grid_.WriteChar(byte); }
  void EndLine() final { grid_.EndLine(); }

  const CellGrid& grid() const { return grid_; }

 private:
  CellGrid grid_;
};

}  // namespace quib

#endif  // QUIB_CONSOLE_CELL_GRID_H_
