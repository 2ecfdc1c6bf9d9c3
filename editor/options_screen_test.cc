#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "challenge/find_by_key.h"
#include "editor/screens.h"
#include "testing/memory_file_system.h"
#include "testing/snapshot_console.h"

namespace quib {
namespace {

using Values = std::vector<std::pair<std::int32_t, std::string>>;

Values Numbers(std::int32_t first, std::int32_t step, std::int32_t last) {
  Values values;
  for (std::int32_t v = first; v <= last; v += step) values.emplace_back(v, std::to_string(v));
  return values;
}

// A line of the screen as a user types and sees it, written out apart from the editor's table.
struct Line {
  char key;  // as the label shows it; the tests type letters in both cases
  const char* label;
  int slot;
  int column;  // of the value, right after the label
  int row;
};

// In key order: the left column top to bottom, then the right column.
constexpr Line kLines[] = {
    {'1', "Points................1 : ", 49, 34, 5},
    {'2', "CPU Energy............2 : ", 16, 34, 7},
    {'3', "Human Energy..........3 : ", 17, 34, 8},
    {'4', "Number Human Quibs....4 : ", 13, 34, 10},
    {'5', "Number CPU Quibs......5 : ", 14, 34, 11},
    {'6', "CPU Controller........6 : ", 18, 34, 13},
    {'7', "Airstrike Delay.......7 : ", 19, 34, 15},
    {'8', "Homing Missile Delay..8 : ", 20, 34, 16},
    {'9', "Teleport Delay........9 : ", 21, 34, 17},
    {'A', "Unknown [0,1,2].......A : ", 22, 70, 5},
    {'B', "Unknown [0,1,2].......B : ", 23, 70, 6},
    {'C', "Quib Select...........C : ", 24, 70, 8},
    {'D', "Unknown [Always 0]....D : ", 26, 70, 10},
    {'E', "Unknown [0,1].........E : ", 27, 70, 11},
    {'F', "Unknown [0,1].........F : ", 28, 70, 12},
    {'G', "Mine Delay............G : ", 29, 70, 14},
    {'H', "Mines On Landscape....H : ", 46, 70, 15},
    {'I', "Move Time.............I : ", 12, 70, 17},
    {'J', "Unknown [0-8].........J : ", 15, 70, 19},
};
constexpr std::size_t kLineCount = std::size(kLines);

const Line& LineOf(char key) { return *FindByKey(kLines, static_cast<std::uint8_t>(key)); }

// The row of the prompt with the option key echoed.
std::string Echo(char key) { return RowOf({{5, std::string("Enter Option : ") + key}}); }

// The whole screen, rows[1..25], with the values in key order and "Q" echoed at the prompt.
std::vector<std::string> ScreenWith(const char* mission,
                                    const std::array<std::string_view, kLineCount>& values) {
  std::vector<std::string> rows(kScreenRows + 1);
  rows[1] = RowOf({{30, "Quibstrike"}});
  rows[2] = RowOf({{26, "Custom Challenge Mode Editor"}});
  for (std::size_t i = 0; i < kLineCount; ++i) {  // a row's left line comes first
    const Line& line = kLines[i];
    std::string& row = rows[static_cast<std::size_t>(line.row)];
    row.resize(static_cast<std::size_t>(line.column - 26 - 1), ' ');
    row += std::string(line.label) + std::string(values[i]);
  }
  rows[20] = RowOf({{7, "Q: Quit Options Editor"}});
  rows[23] = Echo('Q');
  rows[24] = RowOf({{31, std::string("Current Mission : ") + mission}});
  return rows;
}

class OptionsScreenTest : public ::testing::Test {
 protected:
  OptionsScreenTest() { FillDefaultChallengeSet(editor.challenge_set); }

  void Feed(std::initializer_list<int> keys) { Script(console.screen, keys); }
  void Set(int slot, std::int32_t value) {
    SetSlot(editor.challenge_set, editor.current_mission, slot, value);
  }
  std::int32_t Get(int slot) const {
    return Slot(editor.challenge_set, editor.current_mission, slot);
  }
  const SnapshotConsole::Snapshot& Shot(std::size_t read) const {
    return console.snapshots.at(read);
  }
  void Reset() {
    console = SnapshotConsole();
    FillDefaultChallengeSet(editor.challenge_set);
  }
  void ExpectScreen(const std::vector<std::string>& want) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(console.screen.Row(row), want[static_cast<std::size_t>(row)]) << "row " << row;
    }
  }

  SnapshotConsole console;
  MemoryFileSystem fs;
  Editor editor{console, fs};
};

TEST_F(OptionsScreenTest, DrawsTheDefaultMission) {
  Feed({'Q'});
  EditGeneralOptions(editor);
  ExpectScreen(ScreenWith("1", {"750", "100", "100", "4", "4", "GOOD", "OFF", "OFF", "OFF", "0",
                                "0", "OFF", "0", "0", "0", "OFF", "8", "INFINITE", "3"}));
  EXPECT_EQ(console.screen.ReadPositions(), (std::vector<std::pair<int, int>>{{20, 23}}));
}

// Values only a loaded file holds: Number shows the whole 32-bit slot, the other kinds its low
// 16 bits, a value without a name in decimal; the widest value ends at the last column.
TEST_F(OptionsScreenTest, DrawsOddValuesAsLoaded) {
  editor.current_mission = 7;
  const std::int32_t odd[kLineCount] = {20000, 12345678, -50, 0, 65540, 7, 65537, -1, 3, 2,
                                        -2147483647 - 1, 1, 1, 0, 0, 4, 25, 65606, 65535};
  for (std::size_t i = 0; i < kLineCount; ++i) Set(kLines[i].slot, odd[i]);
  const ChallengeSet loaded = editor.challenge_set;
  Feed({'q'});
  EditGeneralOptions(editor);

  ExpectScreen(ScreenWith("7", {"20000", "12345678", "-50", "0", "65540", "7", "1", "-1", "3",
                                "2", "-2147483648", "ON", "1", "0", "0", "RANDOM", "25",
                                "INFINITE", "65535"}));
  EXPECT_EQ(console.screen.StrayWrites(), 0);
  EXPECT_EQ(editor.challenge_set, loaded);  // shown, never brought into range
}

// Every line's whole cycle: Up through both ends back to the start, Down the same way back,
// one more Up, Enter. The value is shown after every key, over its blank, with the cursor right
// after it and the option key still echoed at the prompt; only the line's slot changes.
TEST_F(OptionsScreenTest, StepsEveryLineThroughItsCycle) {
  struct Cycle {
    char key;
    Values values;  // in Up order
  };
  const Values delays = {{0, "OFF"}, {1, "1"}, {2, "2"}, {3, "3"}};
  const Cycle cycles[] = {
      {'1', Numbers(500, 250, 10000)},
      {'2', Numbers(50, 5, 750)},
      {'3', Numbers(50, 5, 750)},
      {'4', Numbers(1, 1, 4)},
      {'5', Numbers(1, 1, 4)},
      {'6', {{0, "GOOD"}, {1, "OKAY"}, {2, "POOR"}}},
      {'7', delays},
      {'8', delays},
      {'9', delays},
      {'A', Numbers(0, 1, 2)},
      {'B', Numbers(0, 1, 2)},
      {'C', {{0, "OFF"}, {1, "ON"}}},
      {'D', Numbers(0, 1, 1)},
      {'E', Numbers(0, 1, 1)},
      {'F', Numbers(0, 1, 1)},
      {'G', {{0, "OFF"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "RANDOM"}}},
      {'H', Numbers(0, 1, 25)},
      {'I', {{20, "20"}, {30, "30"}, {40, "40"}, {50, "50"}, {60, "60"}, {70, "INFINITE"}}},
      {'J', Numbers(0, 1, 8)},
  };
  for (const Cycle& cycle : cycles) {
    SCOPED_TRACE(std::string("line ") + cycle.key);
    const Line& line = LineOf(cycle.key);
    Reset();
    const std::size_t n = cycle.values.size();
    Set(line.slot, cycle.values[0].first);
    ChallengeSet want = editor.challenge_set;
    SetSlot(want, 1, line.slot, cycle.values[1 % n].first);

    // Letters typed in lower case, which the screen takes as capitals.
    Feed({std::tolower(static_cast<unsigned char>(cycle.key))});
    for (std::size_t i = 0; i < n; ++i) Feed({kUp});
    for (std::size_t i = 0; i < n; ++i) Feed({kDown});
    Feed({kUp, kKeyEnter, 'Q'});
    EditGeneralOptions(editor);

    for (std::size_t step = 0; step <= 2 * n + 1; ++step) {
      const std::size_t at = step <= n ? step % n : step <= 2 * n ? (2 * n - step) % n : 1 % n;
      const std::string& text = cycle.values[at].second;
      const SnapshotConsole::Snapshot& shot = Shot(1 + 2 * step);  // the code before each key
      ASSERT_EQ(shot.Word(line.column, line.row), text) << "after " << step << " keys";
      EXPECT_EQ(shot.column, line.column + static_cast<int>(text.size()));
      EXPECT_EQ(shot.row, line.row);
      EXPECT_EQ(shot.rows[23], Echo(cycle.key));
    }
    EXPECT_EQ(editor.challenge_set, want);
    const SnapshotConsole::Snapshot& redrawn = console.snapshots.back();
    EXPECT_EQ(redrawn.Word(line.column, line.row), cycle.values[1 % n].second);
    EXPECT_EQ(redrawn.column, 20);
    EXPECT_EQ(redrawn.row, 23);
  }
}

// The range rule after the first key of any sort: above the maximum goes on at the minimum,
// then below the minimum at the maximum, on 32-bit values that wrap.
TEST_F(OptionsScreenTest, FirstKeyBringsAValueIntoRange) {
  struct Case {
    const char* name;
    char key;
    std::int32_t loaded;
    const char* shown;  // at entry
    int first;          // the first key of the edit, then Enter
    std::int32_t want;
    const char* shown_after;  // after the first key (nothing when it is Enter)
  };
  const Case cases[] = {
      {"points top, up", '1', 10000, "10000", kUp, 500, "500"},
      {"points bottom, down", '1', 500, "500", kDown, 10000, "10000"},
      {"points off the grid, up", '1', 9900, "9900", kUp, 500, "500"},
      {"points off the grid, down", '1', 9900, "9900", kDown, 9650, "9650"},
      {"points 20000, up", '1', 20000, "20000", kUp, 500, "500"},
      {"points 20000, down", '1', 20000, "20000", kDown, 500, "500"},
      {"points 20000, enter", '1', 20000, "20000", kKeyEnter, 500, nullptr},
      {"points 20000, plain key", '1', 20000, "20000", 'x', 500, "500"},
      {"points 20000, esc", '1', 20000, "20000", kKeyEsc, 500, "500"},
      {"J, up wraps 32 bits", 'J', 2147483647, "2147483647", kUp, 8, "8"},
      {"J, down wraps 32 bits", 'J', -2147483647 - 1, "-2147483648", kDown, 0, "0"},
      {"human quibs 0, up", '4', 0, "0", kUp, 1, "1"},
      {"human quibs 0, down", '4', 0, "0", kDown, 4, "4"},
      {"human quibs 0, enter", '4', 0, "0", kKeyEnter, 4, nullptr},
      {"move time infinite, up", 'I', 70, "INFINITE", kUp, 20, "20"},
      {"move time 20, down", 'I', 20, "20", kDown, 70, "INFINITE"},
      {"move time 65606, enter", 'I', 65606, "INFINITE", kKeyEnter, 20, nullptr},
      {"move time 65606, down", 'I', 65606, "INFINITE", kDown, 20, "20"},
      {"controller poor, up", '6', 2, "POOR", kUp, 0, "GOOD"},
      {"controller 7, down", '6', 7, "7", kDown, 0, "GOOD"},
      {"controller -1, up", '6', -1, "-1", kUp, 0, "GOOD"},
      {"delay 65537, enter", '7', 65537, "1", kKeyEnter, 0, nullptr},
      {"mine delay random, up", 'G', 4, "RANDOM", kUp, 0, "OFF"},
      {"quib select off, down", 'C', 0, "OFF", kDown, 1, "ON"},
      {"mines 25, up", 'H', 25, "25", kUp, 0, "0"},
      {"in range, enter", '2', 100, "100", kKeyEnter, 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Line& line = LineOf(c.key);
    Reset();
    Set(line.slot, c.loaded);
    ChallengeSet want = editor.challenge_set;
    SetSlot(want, 1, line.slot, c.want);

    Feed({c.key, c.first});
    if (c.first != kKeyEnter) Feed({kKeyEnter});
    Feed({'Q'});
    EditGeneralOptions(editor);

    EXPECT_EQ(Shot(0).Word(line.column, line.row), c.shown);  // the screen's own draw
    EXPECT_EQ(Shot(1).Word(line.column, line.row), c.shown);  // shown again at entry
    if (c.shown_after != nullptr) {
      EXPECT_EQ(console.snapshots.at(console.snapshots.size() - 2).Word(line.column, line.row),
                c.shown_after);
    }
    EXPECT_EQ(editor.challenge_set, want);
  }
}

// Inside the edit only Up, Down and Enter act; Esc and Q neither change the value nor end it.
TEST_F(OptionsScreenTest, OnlyEnterEndsAStep) {
  Feed({'1', kKeyEsc, 'Q', 'q', kLeft, kRight, kPgUp, kPgDn, kHome, 'x', '1', kKeyEnter, 'Q'});
  const ChallengeSet loaded = editor.challenge_set;
  EditGeneralOptions(editor);

  const std::vector<std::pair<int, int>>& reads = console.screen.ReadPositions();
  ASSERT_EQ(reads.size(), 18u);
  EXPECT_EQ(reads.front(), (std::pair<int, int>{20, 23}));
  for (std::size_t i = 1; i < 17; ++i) {
    EXPECT_EQ(reads[i], (std::pair<int, int>{37, 5})) << "read " << i;  // right after "750"
  }
  EXPECT_EQ(reads.back(), (std::pair<int, int>{20, 23}));
  EXPECT_EQ(editor.challenge_set, loaded);
  EXPECT_EQ(console.screen.KeysLeft(), 0u);
}

// A special key at the option prompt is dropped whole: its scan code ("H" for Up, "I" for
// PgUp, "A" for F7) must not choose a line.
TEST_F(OptionsScreenTest, SwallowsSpecialKeysAtThePrompt) {
  Feed({kUp, kPgUp, kF7, 'Q'});
  const ChallengeSet loaded = editor.challenge_set;
  EditGeneralOptions(editor);

  EXPECT_EQ(console.screen.Clears(), 4);
  for (const auto& position : console.screen.ReadPositions()) {
    EXPECT_EQ(position, (std::pair<int, int>{20, 23}));
  }
  EXPECT_EQ(editor.challenge_set, loaded);
}

// A loaded value wider than its kind's blank leaves its tail on screen while it is stepped;
// the redraw after Enter shows the stored value alone.
TEST_F(OptionsScreenTest, WideLoadedValueKeepsItsTailUntilTheRedraw) {
  Set(49, 123456);
  Feed({'1', kUp, kKeyEnter, 'Q'});
  EditGeneralOptions(editor);

  EXPECT_EQ(Shot(3).rows[5], RowOf({{8, "Points................1 : 500  6"},
                                    {44, "Unknown [0,1,2].......A : 0"}}));
  EXPECT_EQ(Shot(4).rows[5], RowOf({{8, "Points................1 : 500"},
                                    {44, "Unknown [0,1,2].......A : 0"}}));
  EXPECT_EQ(Get(49), 500);
}

}  // namespace
}  // namespace quib
