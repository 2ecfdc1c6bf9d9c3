/*
 * Compares the generated campaign with tables and strings written out here, not with the constants
 * the generator uses, so an accidental change to a default is noticed. A fixture fills one set
 * over non-zero filler before each test, and the tests read its texts, teams, slots and
 * congratulations through the field views. The last test fills sets with other starting contents
 * and expects the same image.
 */
#include "challenge/default_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quib {
namespace {

// Builds the string from iterators, so embedded NULs are kept and count in comparisons.
std::string AsText(ConstBytes bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

class DefaultSetTest : public ::testing::Test {
 protected:
  DefaultSetTest() {
    // Filler that no default text contains, so a byte left unwritten shows up in the comparisons
    // below.
    set_.bytes.fill(0xAA);
    FillDefaultChallengeSet(set_);
  }
  ChallengeSet set_;
};

// Slot 15 and the points (slot 49) of missions 1..25.
constexpr struct {
  std::int32_t slot15;
  // Points rise by 250 a mission, from 750 to 750 + 24 * 250 = 6750.
  std::int32_t points;
} kPerMission[25] = {
    {3, 750},  {8, 1000}, {7, 1250}, {5, 1500}, {4, 1750}, {3, 2000}, {2, 2250},
    {8, 2500}, {5, 2750}, {4, 3000}, {0, 3250}, {8, 3500}, {1, 3750}, {6, 4000},
    {7, 4250}, {5, 4500}, {1, 4750}, {7, 5000}, {1, 5250}, {1, 5500}, {1, 5750},
    {6, 6000}, {1, 6250}, {1, 6500}, {8, 6750},
};

// Written out in full so that the test does not repeat the generator's number formatting.
constexpr const char* kHeaders[25] = {
    "MISSION 1...",  "MISSION 2...",  "MISSION 3...",  "MISSION 4...",  "MISSION 5...",
    "MISSION 6...",  "MISSION 7...",  "MISSION 8...",  "MISSION 9...",  "MISSION 10...",
    "MISSION 11...", "MISSION 12...", "MISSION 13...", "MISSION 14...", "MISSION 15...",
    "MISSION 16...", "MISSION 17...", "MISSION 18...", "MISSION 19...", "MISSION 20...",
    "MISSION 21...", "MISSION 22...", "MISSION 23...", "MISSION 24...", "MISSION 25...",
};

constexpr const char* kPasswords[25] = {
    "QUIBS 01", "QUIBS 02", "QUIBS 03", "QUIBS 04", "QUIBS 05", "QUIBS 06", "QUIBS 07",
    "QUIBS 08", "QUIBS 09", "QUIBS 10", "QUIBS 11", "QUIBS 12", "QUIBS 13", "QUIBS 14",
    "QUIBS 15", "QUIBS 16", "QUIBS 17", "QUIBS 18", "QUIBS 19", "QUIBS 20", "QUIBS 21",
    "QUIBS 22", "QUIBS 23", "QUIBS 24", "QUIBS 25",
};

// The slots every mission shares.
constexpr struct {
  // Slots 1, 15 and 49 and the text references in 2 to 11 and 30 are missing here because they
  // vary by mission; other tests or checks cover them.
  int slot;
  std::int32_t value;
} kSharedSlots[] = {
    {12, 70}, {13, 4}, {14, 4}, {16, 100}, {17, 100}, {18, 0}, {19, 0}, {20, 0}, {21, 0},
    {22, 0},  {23, 0}, {24, 0}, {25, 1},   {26, 0},   {27, 0}, {28, 0}, {29, 0}, {31, 5},
    {32, 5},  {33, 5}, {34, 5}, {35, 5},   {36, 5},   {37, 5}, {38, 5}, {39, 5}, {40, 5},
    {41, 5},  {42, 5}, {43, 5}, {44, 5},   {45, 5},   {46, 8}, {47, 5}, {48, 5},
};

// Compares all 297 bytes at once, so a stray character between the fields fails as well.
TEST_F(DefaultSetTest, MissionTextsHoldHeaderPasswordSpacesAndTerminators) {
  for (int m = 1; m <= 25; ++m) {
    SCOPED_TRACE(m);
    std::string expected = Spaces(297);
    // Nine line ends, 31 apart from 30 to 278, then the ends of the landscape at 287 and the
    // password at 296.
    for (std::size_t nul : {30, 61, 92, 123, 154, 185, 216, 247, 278, 287, 296}) {
      expected[nul] = '\0';
    }
    // Replaces as many characters as the header has, so the string keeps its length and the
    // terminators stay in place.
    expected.replace(0, std::string(kHeaders[m - 1]).size(), kHeaders[m - 1]);
    expected.replace(288, 8, kPasswords[m - 1]);
    EXPECT_EQ(AsText(MissionText(set_, m)), expected);
  }
}

// Mission 9 to 10 is where the header grows by a character and loses a space of padding, while the
// password keeps its width through the leading zero.
TEST_F(DefaultSetTest, HeaderAndPasswordWhereTheDigitsChange) {
  const struct {
    int mission;
    std::string header;  // 30 characters and the NUL
    // The NUL is appended as a char, because a string built from a literal would end before it.
    std::string password;
  } cases[] = {
      {1, "MISSION 1..." + Spaces(18) + '\0', std::string("QUIBS 01") + '\0'},
      {9, "MISSION 9..." + Spaces(18) + '\0', std::string("QUIBS 09") + '\0'},
      {10, "MISSION 10..." + Spaces(17) + '\0', std::string("QUIBS 10") + '\0'},
      {25, "MISSION 25..." + Spaces(17) + '\0', std::string("QUIBS 25") + '\0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsText(MissionLine(set_, c.mission, 1)), c.header);
    EXPECT_EQ(AsText(Password(set_, c.mission)), c.password);
    EXPECT_EQ(AsText(Landscape(set_, c.mission)), Spaces(8) + '\0');
  }
}

TEST_F(DefaultSetTest, EveryComputerTeamIsTheSame) {
  const std::string team =
      "ENGLISH TEAMNAME          CPU QUIB 1        CPU QUIB 2        CPU QUIB 3        "
      "CPU QUIB 4        ";
  // Stops the test here if the expected text has the wrong length, before 25 comparisons fail for
  // that reason.
  ASSERT_EQ(team.size(), 98u);
  for (int m = 1; m <= 25; ++m) EXPECT_EQ(AsText(CpuTeam(set_, m)), team) << m;
  const struct {
    TeamField field;
    std::string text;
  } fields[] = {
      {TeamField::SampleBank, "ENGLISH "},
      {TeamField::TeamName, "TEAMNAME" + Spaces(10)},
      {TeamField::Captain, "CPU QUIB 1" + Spaces(8)},
      {TeamField::Member2, "CPU QUIB 2" + Spaces(8)},
      {TeamField::Member3, "CPU QUIB 3" + Spaces(8)},
      {TeamField::Member4, "CPU QUIB 4" + Spaces(8)},
  };
  // Mission 25 is enough for the split into fields, since the loop above has shown all teams to be
  // equal.
  for (const auto& f : fields) EXPECT_EQ(AsText(TeamFieldBytes(set_, 25, f.field)), f.text);
}

TEST_F(DefaultSetTest, OptionSlotsOfEveryMission) {
  for (int m = 1; m <= 25; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(Slot(set_, m, 1), m);
    EXPECT_EQ(Slot(set_, m, 15), kPerMission[m - 1].slot15);
    EXPECT_EQ(Slot(set_, m, 49), kPerMission[m - 1].points);
    for (const auto& shared : kSharedSlots) {
      EXPECT_EQ(Slot(set_, m, shared.slot), shared.value) << "slot " << shared.slot;
    }
    // The references run on from one mission to the next without a gap.
    if (m < 25) {
      // Slot 30 refers to the password, the last 9 bytes of a text, so adding 9 reaches the next
      // mission's first line.
      EXPECT_EQ(Slot(set_, m + 1, 2), Slot(set_, m, 30) + 9);
    }
  }
}

// Each reference is 8136 plus a file offset: mission 25's text starts at 7128, which gives 15264
// in slot 2, and its password 288 further on gives 15552 in slot 30.
TEST_F(DefaultSetTest, TextReferencesOfMissions1And2And25) {
  const struct {
    int mission;
    std::int32_t slots2to11[10];
    std::int32_t slot30;
  } cases[] = {
      {1, {8136, 8167, 8198, 8229, 8260, 8291, 8322, 8353, 8384, 8415}, 8424},
      {2, {8433, 8464, 8495, 8526, 8557, 8588, 8619, 8650, 8681, 8712}, 8721},
      {25, {15264, 15295, 15326, 15357, 15388, 15419, 15450, 15481, 15512, 15543}, 15552},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mission);
    // The array starts with slot 2, hence the index k - 2.
    for (int k = 2; k <= 11; ++k) EXPECT_EQ(Slot(set_, c.mission, k), c.slots2to11[k - 2]) << k;
    EXPECT_EQ(Slot(set_, c.mission, 30), c.slot30);
  }
}

TEST_F(DefaultSetTest, Congratulations) {
  std::string expected = " C O N G R A T U L A T I O N S  ";
  expected += '\0';
  for (int line = 2; line <= 10; ++line) expected += Spaces(32) + '\0';
  EXPECT_EQ(AsText(Congrats(set_)), expected);
  for (std::size_t nul : {32, 65, 98, 131, 164, 197, 230, 263, 296, 329}) {
    EXPECT_EQ(Congrats(set_)[nul], 0) << nul;
  }
}

TEST_F(DefaultSetTest, WritesEveryByteWhateverTheRecordHeld) {
  ChallengeSet zeros;  // all 0
  FillDefaultChallengeSet(zeros);
  ChallengeSet noise;
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& b : noise.bytes) b = static_cast<std::uint8_t>(random());
  FillDefaultChallengeSet(noise);
  // A skipped byte would still be 0 in one set and 0xAA in the other, so equality shows that none
  // was left out.
  EXPECT_EQ(zeros, set_);  // set_ held 0xAA
  EXPECT_EQ(noise, set_);
}

}  // namespace
}  // namespace quib
