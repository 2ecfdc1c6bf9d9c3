#include "toolbox/compare.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"

namespace quib {
namespace {

void PutText(Bytes field, std::string_view text) {
  std::copy(text.begin(), text.end(), field.begin());
}

TEST(CompareTest, NamesEachDifferingFieldByMissionAndLabel) {
  ChallengeSet a;
  FillDefaultChallengeSet(a);
  ChallengeSet b = a;
  SetSlot(b, 1, 18, 65536);                     // shown GOOD like 0
  PutText(MissionLine(b, 2, 1), " MISSION 2..."); // a leading blank
  PutText(Password(b, 3), "SECRET  ");
  SetSlot(b, 3, 49, 1500);
  SetSlot(b, 3, 42, 6);
  Landscape(b, 7)[8] = 'Z';                     // the terminator
  TeamFieldBytes(b, 25, TeamField::TeamName)[11] = 'X';  // beyond the editable 8
  PutText(CongratsLine(b, 3), "WELL DONE");
  EXPECT_EQ(CompareCampaigns(a, b),
            (std::vector<std::string>{
                "mission 1: CPU Controller........6 : GOOD -> GOOD (65536)",
                "mission 2: Mission Header.... 1 : \"MISSION 2...\" -> \" MISSION 2...\"",
                "mission 3: Password.......... P : \"QUIBS 03\" -> \"SECRET\"",
                "mission 3: Points................1 : 1250 -> 1500",
                "mission 3: Slot 42 : 5 -> 6",
                "mission 7: Custom Landscape.. L : \"\" -> \"\" (last byte \\x5A, not NUL)",
                "mission 25: Team Name.....1 : \"TEAMNAME\" -> \"TEAMNAME   X\"",
                "congratulations: Text.............. 3 : \"\" -> \"WELL DONE\"",
            }));
  EXPECT_TRUE(CompareCampaigns(b, b).empty());
}

TEST(CompareTest, EveryChangedByteShowsAsOneDifference) {
  // Whatever byte changes, some field tells it: trailing blanks, terminators, the high bits of
  // a slot shown by its low 16 bits, hidden slots.
  std::mt19937 random(5);
  ChallengeSet a;
  FillDefaultChallengeSet(a);  // mostly spaces and small values, where a change hides best
  std::vector<std::size_t> offsets = {0, 30, 278, 296, 7424, 7425, 7432, 7433, 9874, 9875,
                                      9878, 14774, 14775, 15104};
  for (int i = 0; i < 150; ++i) offsets.push_back(random() % kChallengeSetSize);
  for (std::size_t offset : offsets) {
    for (std::uint8_t flip : {0x01, 0x80}) {
      ChallengeSet b = a;
      b.bytes[offset] ^= flip;
      EXPECT_EQ(CompareCampaigns(a, b).size(), 1u) << "offset " << offset;
    }
  }
}

}  // namespace
}  // namespace quib
