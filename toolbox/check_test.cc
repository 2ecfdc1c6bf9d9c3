/*
 * Runs the checker on the default campaign, which must give an empty list, and on a copy with
 * planted changes. The whole list is compared, so a missing line, an extra one or a changed order
 * fails the test.
 */
#include "toolbox/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"

namespace quib {
namespace {

// Overwrites only the start of the field, adding neither padding nor NUL, so the default bytes
// after the text remain. The text must fit the field.
void PutText(Bytes field, std::string_view text) {
  std::copy(text.begin(), text.end(), field.begin());
}

TEST(CheckTest, TheDefaultCampaignHasNoProblems) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  EXPECT_EQ(CheckCampaign(set), std::vector<std::string>{});
}

TEST(CheckTest, ReportsWhatTheEditorWouldNotHaveWritten) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  PutText(MissionLine(set, 2, 3), "A#b");      // '#' is refused, a small b stored as B
  // Index 8 is the password's last byte, where a NUL belongs.
  Password(set, 2)[8] = 'X';
  TeamFieldBytes(set, 2, TeamField::TeamName)[11] = '#';  // not editable: never typed
  // Mission 4 is set out of listing order on purpose of the check: Points, a general option, is
  // listed before the weapon, and slot 11, a text reference, last.
  SetSlot(set, 4, 49, 20000);
  SetSlot(set, 4, 31, 26);
  SetSlot(set, 4, 11, 0);
  SetSlot(set, 5, 1, 4);
  SetSlot(set, 6, 38, -1);  // the edges of their ranges are no problem
  SetSlot(set, 6, 12, 70);
  SetSlot(set, 6, 46, 25);
  SetSlot(set, 7, 49, 600);  // inside the range, off the steps of 250 from either end
  SetSlot(set, 7, 12, 65);
  SetSlot(set, 7, 16, 745);  // on the steps of 5: no problem
  // Two faults in one line give two problems, the terminator first. The tenth line carries the
  // label 0.
  CongratsLine(set, 10)[0] = 0x00;
  CongratsLine(set, 10)[32] = 0x01;
  EXPECT_EQ(CheckCampaign(set),
            (std::vector<std::string>{
                "mission 2: Mission Text...... 3 : characters the editor cannot type: # (2), b (3)",
                "mission 2: Password.......... P : the last byte is X, not NUL",
                "mission 4: Points................1 : 20000 is outside 500..10000",
                "mission 4: Bazooka......... 1 : 26 is outside -1..25",
                "mission 4: Slot 11 : 0, but the text reference of Landscape is 9306",
                "mission 5: Slot 1 : 4, not the mission's number 5",
                "mission 7: Points................1 : 600 is not a value the editor sets "
                "(500..10000 in steps of 250)",
                "mission 7: Move Time.............I : 65 is not a value the editor sets "
                "(20..70 in steps of 10)",
                "congratulations: Text.............. 0 : the last byte is \\x01, not NUL",
                "congratulations: Text.............. 0 : characters the editor cannot type: "
                "\\x00 (1)",
            }));
}

}  // namespace
}  // namespace quib
