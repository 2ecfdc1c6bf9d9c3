/*
 * Checks the text of the campaign listing, first one mission in full and then the whole campaign
 * at its ends and joins. Both tests start from the default set, so the expected text also rests on
 * the values FillDefaultChallengeSet writes. The first then puts edge values into mission 2 and
 * compares the listing as one string. The second changes one line of the congratulations screen
 * and looks at the start, two places between missions, and the end.
 */
#include "toolbox/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"

namespace quib {
namespace {

// Overwrites the front of the field and leaves the bytes after the text as they were. It adds no
// terminator and checks no length, so the text must fit in the field.
void PutText(Bytes field, std::string_view text) {
  std::copy(text.begin(), text.end(), field.begin());
}

TEST(ListingTest, ShowsAMissionUnderTheEditorsLabelsAndValueTexts) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  // A backslash must come out doubled, so that the escape written for the control byte after it
  // cannot be mistaken for typed text.
  PutText(MissionLine(set, 2, 3), "ESCAPE\\ME\x01");
  // Nine characters: the X (0x58) lands on the last byte, where a NUL belongs. The listing must
  // say so and still show PASS without its padding.
  PutText(Password(set, 2), "PASS    X");      // the terminator overwritten
  // The blanks inside the name must stay while those at its end go.
  PutText(TeamFieldBytes(set, 2, TeamField::TeamName), "ROBOTS    TAILS   ");
  SetSlot(set, 2, 49, 20000);  // Points out of range: a Number shows the whole value
  SetSlot(set, 2, 18, 65536);  // CPU Controller: the low 16 bits say GOOD, the value is more
  SetSlot(set, 2, 20, 3);
  SetSlot(set, 2, 24, 1);
  SetSlot(set, 2, 29, 4);
  SetSlot(set, 2, 12, 20);
  // The amounts from here on take each form a weapon line can show: -1 reads On, 0 reads Off, 40
  // stays a number although counts end at 25, and 65535 reads On with the whole value in brackets,
  // as it is not the usual -1.
  SetSlot(set, 2, 31, -1);     // Bazooka
  SetSlot(set, 2, 32, 0);      // Shotgun
  SetSlot(set, 2, 38, 40);     // Sheep
  SetSlot(set, 2, 41, 65535);  // Drill: low 16 bits all ones
  // Slot 42 belongs to no labelled line, so it must turn up under the hidden slots with its sign.
  SetSlot(set, 2, 42, -7);
  // Comparing the whole string fixes the order of sections, the padding of labels and the line
  // ends too. An empty field must end at its colon, with no blank after it.
  EXPECT_EQ(ListMission(set, 2),
            "Mission 2\n"
            "  Texts\n"
            "    Mission Header.... 1 : MISSION 2...\n"
            "    [Blank Line]...... 2 :\n"
            "    Mission Text...... 3 : ESCAPE\\\\ME\\x01\n"
            "    Mission Text...... 4 :\n"
            "    Mission Text...... 5 :\n"
            "    Mission Text...... 6 :\n"
            "    Mission Text...... 7 :\n"
            "    Mission Text...... 8 :\n"
            "    Mission Text...... 9 :\n"
            "    Password.......... P : PASS (last byte \\x58, not NUL)\n"
            "    Custom Landscape.. L :\n"
            "  Computer team\n"
            "    Team Name.....1 : ROBOTS    TAILS\n"
            "    Captain...... 2 : CPU QUIB 1\n"
            "    Quib 2....... 3 : CPU QUIB 2\n"
            "    Quib 3....... 4 : CPU QUIB 3\n"
            "    Quib 4....... 5 : CPU QUIB 4\n"
            "    Sample Bank.. 6 : ENGLISH\n"
            "  General options\n"
            "    Points................1 : 20000\n"
            "    CPU Energy............2 : 100\n"
            "    Human Energy..........3 : 100\n"
            "    Number Human Quibs....4 : 4\n"
            "    Number CPU Quibs......5 : 4\n"
            "    CPU Controller........6 : GOOD (65536)\n"
            "    Airstrike Delay.......7 : OFF\n"
            "    Homing Missile Delay..8 : 3\n"
            "    Teleport Delay........9 : OFF\n"
            "    Unknown [0,1,2].......A : 0\n"
            "    Unknown [0,1,2].......B : 0\n"
            "    Quib Select...........C : ON\n"
            "    Unknown [Always 0]....D : 0\n"
            "    Unknown [0,1].........E : 0\n"
            "    Unknown [0,1].........F : 0\n"
            "    Mine Delay............G : RANDOM\n"
            "    Mines On Landscape....H : 8\n"
            "    Move Time.............I : 20\n"
            "    Unknown [0-8].........J : 8\n"
            "  Weapons\n"
            "    Bazooka......... 1 : On\n"
            "    Homing Missile.. 2 : 5\n"
            "    Grenade......... 3 : 5\n"
            "    Cluster Bomb.... 4 : 5\n"
            "    Shotgun......... 5 : Off\n"
            "    Dynamite........ 6 : 5\n"
            "    Mine............ 7 : 5\n"
            "    Airstrike....... 8 : 5\n"
            "    Teleport........ A : 5\n"
            "    Blow Torch...... B : 5\n"
            "    Drill........... C : On (65535)\n"
            "    Bungee.......... D : 5\n"
            "    Ninja Ropes..... E : 5\n"
            "    Banana Bombs.... F : 5\n"
            "    Minigun......... G : 5\n"
            "    Sheep........... H : 40\n"
            "  Hidden slots\n"
            "    Slot 1 : 2\n"
            "    Slot 2 : 8433\n"
            "    Slot 3 : 8464\n"
            "    Slot 4 : 8495\n"
            "    Slot 5 : 8526\n"
            "    Slot 6 : 8557\n"
            "    Slot 7 : 8588\n"
            "    Slot 8 : 8619\n"
            "    Slot 9 : 8650\n"
            "    Slot 10 : 8681\n"
            "    Slot 11 : 8712\n"
            "    Slot 25 : 1\n"
            "    Slot 30 : 8721\n"
            "    Slot 42 : -7\n");
}

TEST(ListingTest, ListsEveryMissionThenTheCongratulations) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  PutText(CongratsLine(set, 10), "THE END");
  const std::string listing = ListCampaign(set);
  // With a start position of 0, rfind can match at the very beginning alone, so this asks whether
  // the listing starts with the text.
  EXPECT_EQ(listing.rfind("Mission 1\n  Texts\n    Mission Header.... 1 : MISSION 1...\n", 0), 0u);
  // The last line of one mission, one empty line, then the next title: this pins the separator
  // ListCampaign adds.
  EXPECT_NE(listing.find("    Slot 42 : 5\n\nMission 2\n  Texts\n"), std::string::npos);
  EXPECT_NE(listing.find("\n\nMission 25\n  Texts\n    Mission Header.... 1 : MISSION 25...\n"),
            std::string::npos);
  // Its fields stand two blanks in, with no section heading, because their section has the same
  // name as the title.
  const std::string congrats =
      "    Slot 42 : 5\n"
      "\n"
      "Congratulations\n"
      "  Congrats Header... 1 :  C O N G R A T U L A T I O N S\n"
      "  [Blank Line]...... 2 :\n"
      "  Text.............. 3 :\n"
      "  Text.............. 4 :\n"
      "  Text.............. 5 :\n"
      "  Text.............. 6 :\n"
      "  Text.............. 7 :\n"
      "  Text.............. 8 :\n"
      "  Text.............. 9 :\n"
      "  Text.............. 0 : THE END\n";
  // The sizes are unsigned: with a shorter listing the subtraction below would wrap and substr
  // would throw, so the test stops here instead.
  ASSERT_GE(listing.size(), congrats.size());
  EXPECT_EQ(listing.substr(listing.size() - congrats.size()), congrats);
}

}  // namespace
}  // namespace quib
