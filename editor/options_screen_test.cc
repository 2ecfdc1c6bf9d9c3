#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/memory_file_system.h"
#include "editor/screens.h"
#include "editor/snapshot_console.h"

namespace quib {
namespace {

using Values = std::vector<std::pair<std::int32_t, std::string>>;

Values Numbers(std::int32_t first, std::int32_t step, std::int32_t last) {
  Values values;
  for (std::int32_t v = first; v <= last; v += step) values.emplace_back(v, std::to_string(v));
  return values;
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

  SnapshotConsole console;
  MemoryFileSystem fs;
  Editor editor{console, fs};
};

TEST_F(OptionsScreenTest, DrawsTheDefaultMission) {
  Feed({'Q'});
  EditGeneralOptions(editor);

  const std::vector<std::string> want = {
      RowOf({{30, "Quibstrike"}}),
      RowOf({{26, "Custom Challenge Mode Editor"}}),
      "",
      "",
      RowOf({{8, "Points................1 : 750"}, {44, "Unknown [0,1,2].......A : 0"}}),
      RowOf({{44, "Unknown [0,1,2].......B : 0"}}),
      RowOf({{8, "CPU Energy............2 : 100"}}),
      RowOf({{8, "Human Energy..........3 : 100"}, {44, "Quib Select...........C : OFF"}}),
      "",
      RowOf({{8, "Number Human Quibs....4 : 4"}, {44, "Unknown [Always 0]....D : 0"}}),
      RowOf({{8, "Number CPU Quibs......5 : 4"}, {44, "Unknown [0,1].........E : 0"}}),
      RowOf({{44, "Unknown [0,1].........F : 0"}}),
      RowOf({{8, "CPU Controller........6 : GOOD"}}),
      RowOf({{44, "Mine Delay............G : OFF"}}),
      RowOf({{8, "Airstrike Delay.......7 : OFF"}, {44, "Mines On Landscape....H : 8"}}),
      RowOf({{8, "Homing Missile Delay..8 : OFF"}}),
      RowOf({{8, "Teleport Delay........9 : OFF"}, {44, "Move Time.............I : INFINITE"}}),
      "",
      RowOf({{44, "Unknown [0-8].........J : 3"}}),
      RowOf({{7, "Q: Quit Options Editor"}}),
      "",
      "",
      RowOf({{5, "Enter Option : Q"}}),
      RowOf({{31, "Current Mission : 1"}}),
      "",
  };
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(console.screen.Row(row), want[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(console.screen.ReadPositions(), (std::vector<std::pair<int, int>>{{20, 23}}));
}

// Values only a loaded file holds: Number shows the whole 32-bit slot, the other kinds its low
// 16 bits, a value without a name in decimal; the widest value ends at the last column.
TEST_F(OptionsScreenTest, DrawsOddValuesAsLoaded) {
  editor.current_mission = 7;
  const std::pair<int, std::int32_t> odd[] = {
      {49, 20000}, {16, 12345678}, {17, -50},   {13, 0},  {14, 65540}, {18, 7},
      {19, 65537}, {20, -1},       {21, 3},     {22, 2},  {23, -2147483647 - 1},
      {24, 1},     {26, 1},        {27, 0},     {28, 0},  {29, 4},     {46, 25},
      {12, 65606}, {15, 65535},
  };
  for (const auto& [slot, value] : odd) Set(slot, value);
  const ChallengeSet loaded = editor.challenge_set;
  Feed({'q'});
  EditGeneralOptions(editor);

  const std::vector<std::string> want = {
      RowOf({{30, "Quibstrike"}}),
      RowOf({{26, "Custom Challenge Mode Editor"}}),
      "",
      "",
      RowOf({{8, "Points................1 : 20000"}, {44, "Unknown [0,1,2].......A : 2"}}),
      RowOf({{44, "Unknown [0,1,2].......B : -2147483648"}}),
      RowOf({{8, "CPU Energy............2 : 12345678"}}),
      RowOf({{8, "Human Energy..........3 : -50"}, {44, "Quib Select...........C : ON"}}),
      "",
      RowOf({{8, "Number Human Quibs....4 : 0"}, {44, "Unknown [Always 0]....D : 1"}}),
      RowOf({{8, "Number CPU Quibs......5 : 65540"}, {44, "Unknown [0,1].........E : 0"}}),
      RowOf({{44, "Unknown [0,1].........F : 0"}}),
      RowOf({{8, "CPU Controller........6 : 7"}}),
      RowOf({{44, "Mine Delay............G : RANDOM"}}),
      RowOf({{8, "Airstrike Delay.......7 : 1"}, {44, "Mines On Landscape....H : 25"}}),
      RowOf({{8, "Homing Missile Delay..8 : -1"}}),
      RowOf({{8, "Teleport Delay........9 : 3"}, {44, "Move Time.............I : INFINITE"}}),
      "",
      RowOf({{44, "Unknown [0-8].........J : 65535"}}),
      RowOf({{7, "Q: Quit Options Editor"}}),
      "",
      "",
      RowOf({{5, "Enter Option : Q"}}),
      RowOf({{31, "Current Mission : 7"}}),
      "",
  };
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(console.screen.Row(row), want[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(console.screen.StrayWrites(), 0);
  EXPECT_EQ(editor.challenge_set, loaded);  // shown, never brought into range
}

// Every line's whole cycle: Up through both ends back to the start, Down the same way back,
// one more Up, Enter. The value is shown after every key, over its blank, with the cursor right
// after it and the option key still echoed at the prompt; only the line's slot changes.
TEST_F(OptionsScreenTest, StepsEveryLineThroughItsCycle) {
  struct Cycle {
    char key;  // letters typed in lower case, which the screen takes as capitals
    int slot;
    int column;
    int row;
    Values values;  // in Up order
  };
  const Values delays = {{0, "OFF"}, {1, "1"}, {2, "2"}, {3, "3"}};
  const Cycle cycles[] = {
      {'1', 49, 34, 5, Numbers(500, 250, 10000)},
      {'2', 16, 34, 7, Numbers(50, 5, 750)},
      {'3', 17, 34, 8, Numbers(50, 5, 750)},
      {'4', 13, 34, 10, Numbers(1, 1, 4)},
      {'5', 14, 34, 11, Numbers(1, 1, 4)},
      {'6', 18, 34, 13, {{0, "GOOD"}, {1, "OKAY"}, {2, "POOR"}}},
      {'7', 19, 34, 15, delays},
      {'8', 20, 34, 16, delays},
      {'9', 21, 34, 17, delays},
      {'a', 22, 70, 5, Numbers(0, 1, 2)},
      {'b', 23, 70, 6, Numbers(0, 1, 2)},
      {'c', 24, 70, 8, {{0, "OFF"}, {1, "ON"}}},
      {'d', 26, 70, 10, Numbers(0, 1, 1)},
      {'e', 27, 70, 11, Numbers(0, 1, 1)},
      {'f', 28, 70, 12, Numbers(0, 1, 1)},
      {'g', 29, 70, 14, {{0, "OFF"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "RANDOM"}}},
      {'h', 46, 70, 15, Numbers(0, 1, 25)},
      {'i', 12, 70, 17, {{20, "20"}, {30, "30"}, {40, "40"}, {50, "50"}, {60, "60"},
                         {70, "INFINITE"}}},
      {'j', 15, 70, 19, Numbers(0, 1, 8)},
  };
  for (const Cycle& cycle : cycles) {
    SCOPED_TRACE(std::string("line ") + cycle.key);
    console = SnapshotConsole();
    FillDefaultChallengeSet(editor.challenge_set);
    const std::size_t n = cycle.values.size();
    Set(cycle.slot, cycle.values[0].first);
    ChallengeSet want = editor.challenge_set;
    SetSlot(want, 1, cycle.slot, cycle.values[1 % n].first);

    Feed({cycle.key});
    for (std::size_t i = 0; i < n; ++i) Feed({kUp});
    for (std::size_t i = 0; i < n; ++i) Feed({kDown});
    Feed({kUp, kKeyEnter, 'Q'});
    EditGeneralOptions(editor);

    const std::string echo = std::string("    Enter Option : ") +
                             static_cast<char>(cycle.key >= 'a' ? cycle.key - 32 : cycle.key);
    for (std::size_t step = 0; step <= 2 * n + 1; ++step) {
      const std::size_t at = step <= n ? step % n : step <= 2 * n ? (2 * n - step) % n : 1 % n;
      const std::string& text = cycle.values[at].second;
      const SnapshotConsole::Snapshot& shot = Shot(1 + 2 * step);  // the code before each key
      ASSERT_EQ(shot.Word(cycle.column, cycle.row), text) << "after " << step << " keys";
      EXPECT_EQ(shot.column, cycle.column + static_cast<int>(text.size()));
      EXPECT_EQ(shot.row, cycle.row);
      EXPECT_EQ(shot.rows[23], echo);
    }
    EXPECT_EQ(editor.challenge_set, want);
    const SnapshotConsole::Snapshot& redrawn = console.snapshots.back();
    EXPECT_EQ(redrawn.Word(cycle.column, cycle.row), cycle.values[1 % n].second);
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
    int slot;
    int column;
    int row;
    std::int32_t loaded;
    const char* shown;  // at entry
    int first;          // the first key of the edit, then Enter
    std::int32_t want;
    const char* shown_after;  // after the first key (nothing when it is Enter)
  };
  const Case cases[] = {
      {"points top, up", '1', 49, 34, 5, 10000, "10000", kUp, 500, "500"},
      {"points bottom, down", '1', 49, 34, 5, 500, "500", kDown, 10000, "10000"},
      {"points off the grid, up", '1', 49, 34, 5, 9900, "9900", kUp, 500, "500"},
      {"points off the grid, down", '1', 49, 34, 5, 9900, "9900", kDown, 9650, "9650"},
      {"points 20000, up", '1', 49, 34, 5, 20000, "20000", kUp, 500, "500"},
      {"points 20000, down", '1', 49, 34, 5, 20000, "20000", kDown, 500, "500"},
      {"points 20000, enter", '1', 49, 34, 5, 20000, "20000", kKeyEnter, 500, nullptr},
      {"points 20000, plain key", '1', 49, 34, 5, 20000, "20000", 'x', 500, "500"},
      {"points 20000, esc", '1', 49, 34, 5, 20000, "20000", kKeyEsc, 500, "500"},
      {"J, up wraps 32 bits", 'J', 15, 70, 19, 2147483647, "2147483647", kUp, 8, "8"},
      {"J, down wraps 32 bits", 'J', 15, 70, 19, -2147483647 - 1, "-2147483648", kDown, 0, "0"},
      {"human quibs 0, up", '4', 13, 34, 10, 0, "0", kUp, 1, "1"},
      {"human quibs 0, down", '4', 13, 34, 10, 0, "0", kDown, 4, "4"},
      {"human quibs 0, enter", '4', 13, 34, 10, 0, "0", kKeyEnter, 4, nullptr},
      {"move time infinite, up", 'I', 12, 70, 17, 70, "INFINITE", kUp, 20, "20"},
      {"move time 20, down", 'I', 12, 70, 17, 20, "20", kDown, 70, "INFINITE"},
      {"move time 65606, enter", 'I', 12, 70, 17, 65606, "INFINITE", kKeyEnter, 20, nullptr},
      {"move time 65606, down", 'I', 12, 70, 17, 65606, "INFINITE", kDown, 20, "20"},
      {"controller poor, up", '6', 18, 34, 13, 2, "POOR", kUp, 0, "GOOD"},
      {"controller 7, down", '6', 18, 34, 13, 7, "7", kDown, 0, "GOOD"},
      {"controller -1, up", '6', 18, 34, 13, -1, "-1", kUp, 0, "GOOD"},
      {"delay 65537, enter", '7', 19, 34, 15, 65537, "1", kKeyEnter, 0, nullptr},
      {"mine delay random, up", 'G', 29, 70, 14, 4, "RANDOM", kUp, 0, "OFF"},
      {"quib select off, down", 'C', 24, 70, 8, 0, "OFF", kDown, 1, "ON"},
      {"mines 25, up", 'H', 46, 70, 15, 25, "25", kUp, 0, "0"},
      {"in range, enter", '2', 16, 34, 7, 100, "100", kKeyEnter, 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console = SnapshotConsole();
    FillDefaultChallengeSet(editor.challenge_set);
    Set(c.slot, c.loaded);
    ChallengeSet want = editor.challenge_set;
    SetSlot(want, 1, c.slot, c.want);

    Feed({c.key, c.first});
    if (c.first != kKeyEnter) Feed({kKeyEnter});
    Feed({'Q'});
    EditGeneralOptions(editor);

    EXPECT_EQ(Shot(0).Word(c.column, c.row), c.shown);  // the screen's own draw
    EXPECT_EQ(Shot(1).Word(c.column, c.row), c.shown);  // shown again at entry
    if (c.shown_after != nullptr) {
      EXPECT_EQ(console.snapshots.at(console.snapshots.size() - 2).Word(c.column, c.row),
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

TEST_F(OptionsScreenTest, LeavesOnQLowerQAndEsc) {
  for (int key : {int{'Q'}, int{'q'}, int{kKeyEsc}}) {
    console = SnapshotConsole();
    Feed({key});
    EditGeneralOptions(editor);
    EXPECT_EQ(console.screen.Clears(), 1) << "key " << key;
    EXPECT_EQ(console.screen.KeysLeft(), 0u) << "key " << key;
  }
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

// The step's result is the slot's low 16 bits, signed, as the caller stores it back.
TEST_F(OptionsScreenTest, StepReturnsTheSignedValue) {
  Set(22, -3);
  Feed({kDown, kKeyEnter});
  EXPECT_EQ(StepOptionValue(editor, 22, 70, 5, 1, -5, -1, OptionDisplay::Number), -4);
  EXPECT_EQ(Get(22), -4);
}

}  // namespace
}  // namespace quib
