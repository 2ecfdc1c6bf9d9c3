/*
 * Models a text screen as a byte grid with a cursor. Write and WriteChar send bytes through Put,
 * which stores and advances; Put and EndLine share ScrollIfNeeded for running off the bottom.
 * ReadKey drains the queue that Keys fills, noting the cursor for each key.
 */
#include "editor/memory_console.h"

#include <algorithm>

namespace quib {

// Clear counts itself, so the count is reset to leave only callers' clears.
MemoryConsole::MemoryConsole() { Clear(); clears_ = 0; }

void MemoryConsole::Clear() {
  for (auto& row : cells_) row.fill(0);
  column_ = 1;
  row_ = 1;
  ++clears_;
}

void MemoryConsole::MoveTo(int column, int row) {
  column_ = column;
  row_ = row;
}

void MemoryConsole::Write(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<std::uint8_t>(c));
}

void MemoryConsole::WriteChar(std::uint8_t byte) { Put(byte); }

void MemoryConsole::EndLine() {
  column_ = 1;
  ++row_;
  ScrollIfNeeded();
}

std::uint8_t MemoryConsole::ReadKey() {
  // Thrown before the position is recorded, so read_positions_ holds delivered keys only.
  if (keys_.empty()) throw KeyboardClosed("key script ran out");
  read_positions_.emplace_back(column_, row_);
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryConsole::Keys(std::string_view codes) {
  for (char c : codes) keys_.push_back(static_cast<std::uint8_t>(c));
}

std::uint8_t MemoryConsole::Cell(int column, int row) const {
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

std::string MemoryConsole::Row(int row) const {
  std::string text;
  for (std::uint8_t cell : cells_.at(static_cast<std::size_t>(row - 1))) {
    text.push_back(cell == 0 ? ' ' : static_cast<char>(cell));
  }
  // On a blank row npos + 1 wraps to 0, erasing everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string MemoryConsole::Screen() const {
  std::string screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row > 1) screen.push_back('\n');
    screen += Row(row);
  }
  return screen;
}

void MemoryConsole::Put(std::uint8_t byte) {
  // MoveTo stores positions unchecked, so this guards the indexing; a stray byte leaves the cursor
  // still.
  if (column_ < 1 || column_ > kScreenColumns || row_ < 1 || row_ > kScreenRows) {
    ++stray_writes_;
    return;
  }
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = byte;
  // Filling column 80 of row 25 scrolls immediately, leaving the cursor at (1, 25).
  if (++column_ > kScreenColumns) {
    column_ = 1;
    ++row_;
    ScrollIfNeeded();
  }
}

void MemoryConsole::ScrollIfNeeded() {
  if (row_ <= kScreenRows) return;
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  cells_.back().fill(0);
  row_ = kScreenRows;
}

}  // namespace quib
