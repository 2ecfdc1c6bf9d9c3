/*
 * Keeps a screen of bytes in memory behind a cursor that counts from 1. Write and WriteChar both
 * go through Put, which stores one byte, advances the cursor and wraps at the row's end. Wrapping
 * and EndLine share ScrollIfNeeded, which brings a row past the last back to it.
 */
#include "console/cell_grid.h"

#include <algorithm>

namespace quib {

// Clear counts itself, so the count is reset to leave construction out.
CellGrid::CellGrid() { Clear(); clears_ = 0; }

void CellGrid::Clear() {
  for (auto& row : cells_) row.fill(0);
  column_ = 1;
  row_ = 1;
  ++clears_;
}

void CellGrid::MoveTo(int column, int row) {
  column_ = column;
  row_ = row;
}

void CellGrid::Write(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<std::uint8_t>(c));
}

void CellGrid::WriteChar(std::uint8_t byte) { Put(byte); }

void CellGrid::EndLine() {
  column_ = 1;
  ++row_;
  ScrollIfNeeded();
}

std::uint8_t CellGrid::Cell(int column, int row) const {
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

std::string CellGrid::Row(int row) const {
  std::string text;
  for (std::uint8_t cell : cells_.at(static_cast<std::size_t>(row - 1))) {
    text.push_back(cell == 0 ? ' ' : static_cast<char>(cell));
  }
  // For an all-blank row npos + 1 wraps to 0, and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string CellGrid::Screen() const {
  std::string screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row > 1) screen.push_back('\n');
    screen += Row(row);
  }
  return screen;
}

void CellGrid::Put(std::uint8_t byte) {
  // MoveTo stores any position, so the range is checked here before indexing.
  if (column_ < 1 || column_ > kScreenColumns || row_ < 1 || row_ > kScreenRows) {
    ++stray_writes_;
    return;
  }
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = byte;
  if (++column_ > kScreenColumns) {
    column_ = 1;
    ++row_;
    ScrollIfNeeded();
  }
}

void CellGrid::ScrollIfNeeded() {
  if (row_ <= kScreenRows) return;
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  cells_.back().fill(0);
  row_ = kScreenRows;
}

}  // namespace quib
