#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "editor/screens.h"
#include "testing/memory_file_system.h"
#include "testing/snapshot_console.h"

namespace quib {
namespace {

using Position = std::pair<int, int>;

struct Weapon {
  char key;  // letters typed in lower case, which the screen takes as capitals
  int slot;
  int column;  // of the value
  int row;
};

constexpr Weapon kWeapons[] = {
    {'1', 31, 33, 5},  {'2', 35, 33, 6},  {'3', 39, 33, 7},  {'4', 43, 33, 8},
    {'5', 32, 33, 9},  {'6', 40, 33, 10}, {'7', 36, 33, 11}, {'8', 33, 33, 12},
    {'a', 44, 65, 5},  {'b', 37, 65, 6},  {'c', 41, 65, 7},  {'d', 34, 65, 8},
    {'e', 45, 65, 9},  {'f', 47, 65, 10}, {'g', 48, 65, 11}, {'h', 38, 65, 12},
};

// The ring in the Up direction, from On.
std::vector<std::pair<std::int32_t, std::string>> Ring() {
  std::vector<std::pair<std::int32_t, std::string>> ring = {{-1, "On"}, {0, "Off"}};
  for (std::int32_t n = 1; n <= 25; ++n) ring.emplace_back(n, std::to_string(n));
  return ring;
}

const std::string kLegend15 = RowOf({{26, "Up     : + 1"}, {43, "Down   : - 1"}});
const std::string kLegend16 = RowOf({{26, "Pg Up  : + 5"}, {43, "Pg Dwn : - 5"}});
const std::string kLegend17 = RowOf({{26, "Right  : On"}, {43, "Left   : Off"}});
const std::string kLegend18 = RowOf({{26, "Enter  : Finish"}});

class WeaponsScreenTest : public ::testing::Test {
 protected:
  WeaponsScreenTest() { FillDefaultChallengeSet(editor.challenge_set); }

  void Feed(std::initializer_list<int> keys) { Script(console.screen, keys); }
  void Set(int slot, std::int32_t value) {
    SetSlot(editor.challenge_set, editor.current_mission, slot, value);
  }
  const SnapshotConsole::Snapshot& Shot(std::size_t read) const {
    return console.snapshots.at(read);
  }
  void Reset() {
    console = SnapshotConsole();
    FillDefaultChallengeSet(editor.challenge_set);
  }

  SnapshotConsole console;
  MemoryFileSystem fs;
  Editor editor{console, fs};
};

std::vector<std::string> ScreenWith(const char* mission, const std::vector<std::string>& left,
                                    const std::vector<std::string>& right) {
  const char* left_labels[] = {"Bazooka......... 1 : ", "Homing Missile.. 2 : ",
                               "Grenade......... 3 : ", "Cluster Bomb.... 4 : ",
                               "Shotgun......... 5 : ", "Dynamite........ 6 : ",
                               "Mine............ 7 : ", "Airstrike....... 8 : "};
  const char* right_labels[] = {"Teleport........ A : ", "Blow Torch...... B : ",
                                "Drill........... C : ", "Bungee.......... D : ",
                                "Ninja Ropes..... E : ", "Banana Bombs.... F : ",
                                "Minigun......... G : ", "Sheep........... H : "};
  std::vector<std::string> rows(kScreenRows + 1);
  rows[1] = RowOf({{30, "Quibstrike"}});
  rows[2] = RowOf({{26, "Custom Challenge Mode Editor"}});
  for (std::size_t i = 0; i < 8; ++i) {
    rows[5 + i] = RowOf({{12, std::string(left_labels[i]) + left[i]},
                         {44, std::string(right_labels[i]) + right[i]}});
  }
  rows[20] = RowOf({{7, "Q: Quit Weapon Editor"}});
  rows[23] = RowOf({{5, "Enter Option : Q"}});
  rows[24] = RowOf({{31, std::string("Current Mission : ") + mission}});
  return rows;
}

TEST_F(WeaponsScreenTest, DrawsTheDefaultMission) {
  Feed({'Q'});
  EditWeapons(editor);
  const std::vector<std::string> five(8, "5");
  const std::vector<std::string> want = ScreenWith("1", five, five);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(console.screen.Row(row), want[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_EQ(console.screen.ReadPositions(), (std::vector<Position>{{20, 23}}));
}

// On and Off come from the low 16 bits; other values are the whole 32-bit slot as loaded.
TEST_F(WeaponsScreenTest, DrawsOddValuesAsLoaded) {
  editor.current_mission = 12;
  const std::int32_t left[] = {65535, 65536, -1, 0, 40, -3, -2147483647, 25};
  const std::int32_t right[] = {1, 2147483646, -65536, -65537, 65537, 26, -2, 7};
  for (std::size_t i = 0; i < 8; ++i) {
    Set(kWeapons[i].slot, left[i]);
    Set(kWeapons[8 + i].slot, right[i]);
  }
  const ChallengeSet loaded = editor.challenge_set;
  Feed({'q'});
  EditWeapons(editor);

  const std::vector<std::string> want = ScreenWith(
      "12", {"On", "Off", "On", "Off", "40", "-3", "-2147483647", "25"},
      {"1", "2147483646", "Off", "On", "65537", "26", "-2", "7"});
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(console.screen.Row(row), want[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_EQ(editor.challenge_set, loaded);
}

// Every weapon around the whole ring: Up from On through 25 back to On, Down the same way back,
// one more Up, Enter. The value is shown after every key with the cursor right after it, the
// legend and the echo stay while the weapon is edited, and only the weapon's slot changes.
TEST_F(WeaponsScreenTest, StepsEveryWeaponAroundTheRing) {
  const auto ring = Ring();
  const std::size_t n = ring.size();
  for (const Weapon& weapon : kWeapons) {
    SCOPED_TRACE(std::string("weapon ") + weapon.key);
    Reset();
    Set(weapon.slot, -1);
    ChallengeSet want = editor.challenge_set;
    SetSlot(want, 1, weapon.slot, 0);

    Feed({weapon.key});
    for (std::size_t i = 0; i < n; ++i) Feed({kUp});
    for (std::size_t i = 0; i < n; ++i) Feed({kDown});
    Feed({kUp, kKeyEnter, 'Q'});
    EditWeapons(editor);

    const std::string echo = std::string("    Enter Option : ") +
                             static_cast<char>(weapon.key >= 'a' ? weapon.key - 32 : weapon.key);
    EXPECT_EQ(Shot(1).column, weapon.column + 1);  // before the first key
    EXPECT_EQ(Shot(1).row, weapon.row);
    for (std::size_t step = 0; step <= 2 * n + 1; ++step) {
      const std::size_t at = step <= n ? step % n : step <= 2 * n ? (2 * n - step) % n : 1;
      const std::string& text = ring[at].second;
      const SnapshotConsole::Snapshot& shot = Shot(1 + 2 * step);
      ASSERT_EQ(shot.Word(weapon.column, weapon.row), text) << "after " << step << " keys";
      if (step > 0) {
        EXPECT_EQ(shot.column, weapon.column + static_cast<int>(text.size()));
        EXPECT_EQ(shot.row, weapon.row);
      }
      EXPECT_EQ(shot.rows[15], kLegend15);
      EXPECT_EQ(shot.rows[18], kLegend18);
      EXPECT_EQ(shot.rows[23], echo);
    }
    EXPECT_EQ(editor.challenge_set, want);
    const SnapshotConsole::Snapshot& redrawn = console.snapshots.back();
    EXPECT_EQ(redrawn.Word(weapon.column, weapon.row), "Off");
    EXPECT_EQ(redrawn.column, 20);
    EXPECT_EQ(redrawn.row, 23);
  }
}

// One key, then Enter: PgUp and PgDn by 5 around the ring, Right On and Left Off from
// anywhere, and values only a loaded file holds brought onto the ring by the first key.
TEST_F(WeaponsScreenTest, OneKeyMovesOnTheRing) {
  struct Case {
    std::int32_t loaded;
    int key;
    std::int32_t want;
    const char* shown;  // after the key
  };
  const Case cases[] = {
      {20, kPgUp, 25, "25"},     {21, kPgUp, -1, "On"},     {-1, kPgUp, 4, "4"},
      {0, kPgUp, 5, "5"},        {25, kPgDn, 20, "20"},     {4, kPgDn, -1, "On"},
      {3, kPgDn, 25, "25"},      {0, kPgDn, 25, "25"},      {-1, kPgDn, 25, "25"},
      {25, kUp, -1, "On"},       {-1, kUp, 0, "Off"},       {0, kDown, -1, "On"},
      {-1, kDown, 25, "25"},     {0, kRight, -1, "On"},     {13, kRight, -1, "On"},
      {25, kRight, -1, "On"},    {-1, kLeft, 0, "Off"},     {13, kLeft, 0, "Off"},
      {40, kUp, -1, "On"},       {40, kDown, -1, "On"},     {40, kPgUp, -1, "On"},
      {40, kPgDn, -1, "On"},     {40, kRight, -1, "On"},    {40, kKeyEnter, -1, "On"},
      {40, 'x', -1, "On"},       {40, kLeft, 0, "Off"},     {-3, kUp, 25, "25"},
      {-3, kDown, 25, "25"},     {-3, kKeyEnter, 25, "25"}, {-3, kPgUp, 2, "2"},
      {65535, kKeyEnter, -1, "On"},  // shown On before and after, stored as -1
      {65536, kUp, -1, "On"},        // shown Off, but 65537 is above 25
      {2147483647, kUp, 25, "25"},   // the sum wraps below -1
      {-2147483647 - 1, kDown, -1, "On"},  // the difference wraps above 25
      {7, kHome, 7, "7"},        {7, kKeyEsc, 7, "7"},      {7, 'Q', 7, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("loaded " + std::to_string(c.loaded) + ", key " + std::to_string(c.key));
    Reset();
    Set(31, c.loaded);
    ChallengeSet want = editor.challenge_set;
    SetSlot(want, 1, 31, c.want);

    Feed({'1', c.key});
    if (c.key != kKeyEnter) Feed({kKeyEnter});
    Feed({'Q'});
    EditWeapons(editor);

    // The value after the key, shown before the next one is read (or before the redraw).
    const std::size_t after = c.key >= kSpecial ? 3 : 2;
    if (c.key != kKeyEnter) {
      EXPECT_EQ(Shot(after).Word(33, 5), c.shown);
      EXPECT_EQ(Shot(after).column, 33 + static_cast<int>(std::string(c.shown).size()));
    }
    EXPECT_EQ(editor.challenge_set, want);
  }
}

// A value is shown over three blanks, so a shorter value leaves nothing of a longer one; a
// value wider than that leaves its tail until the redraw.
TEST_F(WeaponsScreenTest, AmmoIsShownOverThreeBlanks) {
  Set(44, 0);
  Set(31, 1000);
  Feed({'A', kRight, kKeyEnter, '1', kRight, kKeyEnter, 'Q'});
  EditWeapons(editor);

  EXPECT_EQ(Shot(3).rows[5], RowOf({{12, "Bazooka......... 1 : 1000"},
                                    {44, "Teleport........ A : On"}}));
  EXPECT_EQ(Shot(7).rows[5], RowOf({{12, "Bazooka......... 1 : On 0"},
                                    {44, "Teleport........ A : On"}}));
  EXPECT_EQ(Shot(8).rows[5], RowOf({{12, "Bazooka......... 1 : On"},
                                    {44, "Teleport........ A : On"}}));
}

// The legend is on the screen only while a weapon is edited; the prompt's own redraw has none.
TEST_F(WeaponsScreenTest, LegendShowsOnlyWhileEditing) {
  Feed({'h', kKeyEnter, 'Q'});
  EditWeapons(editor);

  ASSERT_EQ(console.snapshots.size(), 3u);
  EXPECT_EQ(Shot(0).rows[15], "");
  EXPECT_EQ(Shot(1).rows[15], kLegend15);
  EXPECT_EQ(Shot(1).rows[16], kLegend16);
  EXPECT_EQ(Shot(1).rows[17], kLegend17);
  EXPECT_EQ(Shot(1).rows[18], kLegend18);
  EXPECT_EQ(Shot(1).column, 66);
  EXPECT_EQ(Shot(1).row, 12);
  for (int row = 15; row <= 18; ++row) {
    EXPECT_EQ(Shot(2).rows[static_cast<std::size_t>(row)], "") << "row " << row;
  }
}

// A special key at the option prompt is dropped whole: its scan code ("H" for Up, "A" for F7)
// must not choose a weapon. "9" has no weapon and only redraws.
TEST_F(WeaponsScreenTest, SwallowsSpecialKeysAndIgnoresNine) {
  Feed({kUp, kF7, '9', 'Q'});
  const ChallengeSet loaded = editor.challenge_set;
  EditWeapons(editor);

  EXPECT_EQ(console.screen.Clears(), 4);
  for (const Position& position : console.screen.ReadPositions()) {
    EXPECT_EQ(position, (Position{20, 23}));
  }
  EXPECT_EQ(editor.challenge_set, loaded);
}

}  // namespace
}  // namespace quib
