/*
 * Pins the image layout to literal numbers, so that a changed constant or formula shows up as a
 * failure instead of moving both sides of a comparison. Offsets are checked first, then the spans
 * built on them, then the coding of slots. Most tests are tables of cases run by one loop, with a
 * label or trace that names the failing row. Each test builds its own data, so their order does
 * not matter.
 */
#include "challenge/challenge_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quib {
namespace {

// File offsets worked out by hand from the layout: Texts 0 (297 per mission), Teams 7425 (98),
// Options 9875 (196), Congrats 14775 (10 lines of 33).
// Sizes from 15105 up to, not including, 30210 (two images) load; the rest do not.
TEST(ChallengeSetTest, TheEditorLoadsOneWholeImageAndLessThanAnother) {
  // The sizes sit on both sides of each limit. Integer division gives 15104 / 15105 = 0, 30209 /
  // 15105 = 1 and 30210 / 15105 = 2, and only a quotient of 1 loads.
  const struct {
    std::uint64_t size;
    bool loads;
  } cases[] = {{0, false},    {1, false},    {15104, false}, {15105, true},
               {15106, true}, {30209, true}, {30210, false}, {1u << 20, false}};
  for (const auto& c : cases) EXPECT_EQ(EditorLoadsSize(c.size), c.loads) << c.size;
}

TEST(ChallengeSetTest, OffsetsOfFirstAndLastFields) {
  const struct {
    const char* what;
    std::size_t offset;
    std::size_t expected;
  } cases[] = {
      {"mission 1 text", MissionTextOffset(1), 0},
      {"mission 2 text", MissionTextOffset(2), 297},
      {"mission 25 text", MissionTextOffset(25), 7128},
      {"mission 1 line 1", MissionLineOffset(1, 1), 0},
      {"mission 1 line 2", MissionLineOffset(1, 2), 31},
      {"mission 1 line 9", MissionLineOffset(1, 9), 248},
      {"mission 25 line 9", MissionLineOffset(25, 9), 7376},
      {"mission 1 team", CpuTeamOffset(1), 7425},
      {"mission 25 team", CpuTeamOffset(25), 9777},
      {"mission 1 options", MissionOptionsOffset(1), 9875},
      {"mission 25 options", MissionOptionsOffset(25), 14579},
      {"mission 1 slot 1", SlotOffset(1, 1), 9875},
      {"mission 1 slot 15", SlotOffset(1, 15), 9931},
      {"mission 1 slot 16", SlotOffset(1, 16), 9935},
      {"mission 1 slot 49", SlotOffset(1, 49), 10067},
      {"mission 2 slot 1", SlotOffset(2, 1), 10071},
      {"mission 25 slot 49", SlotOffset(25, 49), 14771},
      {"congrats line 1", CongratsLineOffset(1), 14775},
      {"congrats line 2", CongratsLineOffset(2), 14808},
      {"congrats line 10", CongratsLineOffset(10), 15072},
  };
  // The table mixes several offset functions, so the label is what tells which call went wrong.
  for (const auto& c : cases) EXPECT_EQ(c.offset, c.expected) << c.what;
}

// Both ends of the section are tried for each field. The two columns differ by 24 * 98 = 2352, as
// in 7425 and 9777.
TEST(ChallengeSetTest, TeamFieldsOfFirstAndLastMission) {
  const struct {
    TeamField field;
    std::size_t mission1;
    std::size_t mission25;
    std::size_t size;
  } cases[] = {
      {TeamField::SampleBank, 7425, 9777, 8}, {TeamField::TeamName, 7433, 9785, 18},
      {TeamField::Captain, 7451, 9803, 18},   {TeamField::Member2, 7469, 9821, 18},
      {TeamField::Member3, 7487, 9839, 18},   {TeamField::Member4, 7505, 9857, 18},
  };
  for (const auto& c : cases) {
    // The enum class has no stream output of its own, so failures print its position in the block.
    const int index = static_cast<int>(c.field);
    EXPECT_EQ(TeamFieldOffset(1, c.field), c.mission1) << "field " << index;
    EXPECT_EQ(TeamFieldOffset(25, c.field), c.mission25) << "field " << index;
    EXPECT_EQ(TeamFieldSize(c.field), c.size) << "field " << index;
  }
  // Member4 of mission 25 is the last byte of Teams.
  EXPECT_EQ(TeamFieldOffset(25, TeamField::Member4) + TeamFieldSize(TeamField::Member4), 9875u);
}

// Each view covers exactly its bytes of the image, in the mutable and the const form alike.
TEST(ChallengeSetTest, ViewsCoverTheirFieldsAndSectionsMeetWithoutGaps) {
  ChallengeSet set;
  // A const reference to the same object selects the const overloads, which lets both forms be
  // compared by address.
  const ChallengeSet& read = set;
  // first and last are both inclusive. Neighbouring rows show the sections meeting: mission 25's
  // text ends at 7424 and mission 1's team starts at 7425.
  const struct {
    const char* what;
    Bytes view;
    ConstBytes const_view;
    std::size_t first;
    std::size_t last;
  } cases[] = {
      {"mission 1 line 9", MissionLine(set, 1, 9), MissionLine(read, 1, 9), 248, 278},
      {"mission 1 landscape", Landscape(set, 1), Landscape(read, 1), 279, 287},
      {"mission 1 password", Password(set, 1), Password(read, 1), 288, 296},
      {"mission 25 text", MissionText(set, 25), MissionText(read, 25), 7128, 7424},
      {"mission 25 password", Password(set, 25), Password(read, 25), 7416, 7424},
      {"mission 1 team", CpuTeam(set, 1), CpuTeam(read, 1), 7425, 7522},
      {"mission 25 team", CpuTeam(set, 25), CpuTeam(read, 25), 9777, 9874},
      {"mission 25 member 4", TeamFieldBytes(set, 25, TeamField::Member4),
       TeamFieldBytes(read, 25, TeamField::Member4), 9857, 9874},
      {"mission 1 options", MissionOptions(set, 1), MissionOptions(read, 1), 9875, 10070},
      {"mission 25 options", MissionOptions(set, 25), MissionOptions(read, 25), 14579, 14774},
      {"congrats", Congrats(set), Congrats(read), 14775, 15104},
      {"congrats line 1", CongratsLine(set, 1), CongratsLine(read, 1), 14775, 14807},
      {"congrats line 10", CongratsLine(set, 10), CongratsLine(read, 10), 15072, 15104},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance from the start of the array turns the span's pointer back into a file offset.
    EXPECT_EQ(static_cast<std::size_t>(c.view.data() - set.bytes.data()), c.first);
    // The + 1 is there because last is inclusive: the landscape's 279 to 287 is 9 bytes.
    EXPECT_EQ(c.view.size(), c.last - c.first + 1);
    // Equal pointers show that the const view looks at the image itself and not at a copy.
    EXPECT_EQ(c.const_view.data(), c.view.data());
    EXPECT_EQ(c.const_view.size(), c.view.size());
  }
}

TEST(ChallengeSetTest, SlotsAreSigned32BitLeastSignificantByteFirst) {
  // The values cover the sign bit, both limits and 0x01020304, whose four different bytes expose
  // any swapped order. The smallest value is written as a subtraction because 2147483648 does not
  // fit a 32-bit int.
  const struct {
    std::int32_t value;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {10000, {0x10, 0x27, 0x00, 0x00}},
      {750, {0xEE, 0x02, 0x00, 0x00}},
      {0, {0x00, 0x00, 0x00, 0x00}},
      {0x01020304, {0x04, 0x03, 0x02, 0x01}},
      {-2147483647 - 1, {0x00, 0x00, 0x00, 0x80}},
      {2147483647, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ChallengeSet set;
    // The filler differs from the neighbouring bytes a stray write would leave in these cases, so
    // the two checks around the slot can notice one.
    set.bytes.fill(0xAA);
    SetSlot(set, 25, 49, c.value);  // the last slot: 14771..14774
    // The end iterator is exclusive, so this copies the four bytes 14771 to 14774.
    EXPECT_EQ(std::vector<std::uint8_t>(set.bytes.begin() + 14771, set.bytes.begin() + 14775),
              c.bytes);
    EXPECT_EQ(set.bytes[14770], 0xAA);  // slot 48 untouched
    EXPECT_EQ(set.bytes[14775], 0xAA);  // Congrats untouched
    EXPECT_EQ(Slot(set, 25, 49), c.value);
    // Decodes the expected bytes directly, so the decoder is also tested apart from what SetSlot
    // wrote.
    EXPECT_EQ(DecodeFixed32(c.bytes.data()), c.value);
  }
}

// The set starts out all zero, so only the two bytes written here can give a slot a value other
// than 0.
TEST(ChallengeSetTest, SlotReadsItsOwnFourBytes) {
  ChallengeSet set;
  // Mission 2's slot 16 at 9875 + 196 + 60 = 10131: 90 (out of any editor range) stays 90.
  set.bytes[10131] = 90;
  // Read one byte too far on, slot 16 would take this in as its top byte and come out negative.
  set.bytes[10135] = 0xFF;  // slot 17's first byte
  EXPECT_EQ(Slot(set, 2, 16), 90);
  // Only the lowest byte is set, so the result is 255 and not -1: the sign comes from the top bit
  // of the fourth byte.
  EXPECT_EQ(Slot(set, 2, 17), 255);
  EXPECT_EQ(Slot(set, 2, 15), 0);
}

}  // namespace
}  // namespace quib
