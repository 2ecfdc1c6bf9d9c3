// For tests: an in-memory console that keeps a copy of the screen and cursor each time a key is
// read, so a test can see what a screen showed between the keys of its script; script helpers.
#ifndef QUIB_TESTING_SNAPSHOT_CONSOLE_H_
#define QUIB_TESTING_SNAPSHOT_CONSOLE_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/scripted_console.h"

namespace quib {

// Keys of a script: a plain code as itself, a special key as kSpecial + its scan code.
inline constexpr int kSpecial = 0x100;
inline constexpr int kUp = kSpecial + kScanUp;
inline constexpr int kDown = kSpecial + kScanDown;
inline constexpr int kPgUp = kSpecial + kScanPgUp;
inline constexpr int kPgDn = kSpecial + kScanPgDn;
inline constexpr int kLeft = kSpecial + kScanLeft;
inline constexpr int kRight = kSpecial + kScanRight;
inline constexpr int kHome = kSpecial + kScanHome;
inline constexpr int kF7 = kSpecial + 65;  // its scan code is the code of "A"

inline void Script(ScriptedConsole& console, const std::vector<int>& keys) {
  for (int key : keys) {
    if (key >= kSpecial) {
      console.Special(static_cast<std::uint8_t>(key - kSpecial));
    } else {
      console.Key(static_cast<std::uint8_t>(key));
    }
  }
}

// A row as the screen shows it: each text from its column, blanks between, none at the end.
inline std::string RowOf(std::initializer_list<std::pair<int, std::string_view>> parts) {
  std::string row;
  for (const auto& [column, text] : parts) {
    row.resize(static_cast<std::size_t>(column - 1), ' ');
    row += text;
  }
  return row;
}

class SnapshotConsole final : public Console {
 public:
  // The screen as the user saw it while one key was awaited.
  struct Snapshot {
    std::array<std::string, kScreenRows + 1> rows;  // rows[1..25] as ScriptedConsole::Row
    int column = 0;                                 // the cursor
    int row = 0;

    // The text from column up to the first blank cell of the row.
    std::string Word(int from_column, int of_row) const {
      const std::string& text = rows.at(static_cast<std::size_t>(of_row));
      if (static_cast<std::size_t>(from_column - 1) >= text.size()) return "";
      std::string word = text.substr(static_cast<std::size_t>(from_column - 1));
      return word.substr(0, word.find(' '));
    }
  };

  void Clear() override { screen.Clear(); }
  void MoveTo(int column, int row) override { screen.MoveTo(column, row); }
  void Write(std::string_view bytes) override { screen.Write(bytes); }
  void WriteChar(std::uint8_t byte) override { screen.WriteChar(byte); }
  void EndLine() override { screen.EndLine(); }
  std::uint8_t ReadKey() override {
    Snapshot shot;
    for (int row = 1; row <= kScreenRows; ++row) {
      shot.rows[static_cast<std::size_t>(row)] = screen.Row(row);
    }
    shot.column = screen.CursorColumn();
    shot.row = screen.CursorRow();
    snapshots.push_back(shot);
    return screen.ReadKey();
  }

  ScriptedConsole screen;  // the script goes in through screen.Keys() and screen.Special()
  std::vector<Snapshot> snapshots;  // one per key read, in order
};

}  // namespace quib

#endif  // QUIB_TESTING_SNAPSHOT_CONSOLE_H_
