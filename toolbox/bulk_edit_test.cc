/*
 * Runs the mission-list, set and copy functions on a default campaign in memory and compares the
 * outcome with results worked out by hand. Expected places are byte offsets into the whole image:
 * 25 text blocks of 297 bytes from 0, 25 teams of 98 from 7425, 25 option blocks of 196 from 9875.
 * A write to a wrong field thus shows up as a stray offset. Errors are compared word for word and
 * in order, so a changed message must be changed here too. Where set or copy reports errors, the
 * set must equal what it was before the call.
 */
#include "toolbox/bulk_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "challenge/default_set.h"

namespace quib {
namespace {

using Errors = std::vector<std::string>;

ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

// Takes the field by its length, so a NUL stays in the string; that is why the expected text of a
// field with a terminator ends in + '\0'.
std::string Text(ConstBytes bytes) { return std::string(bytes.begin(), bytes.end()); }

// The offsets at which two images differ.
std::vector<std::size_t> Differences(const ChallengeSet& a, const ChallengeSet& b) {
  std::vector<std::size_t> offsets;
  // Walks the image upwards, so an expected list must be in increasing order too, or the vectors
  // compare unequal.
  for (std::size_t i = 0; i < kChallengeSetSize; ++i) {
    if (a.bytes[i] != b.bytes[i]) offsets.push_back(i);
  }
  return offsets;
}

std::vector<std::size_t> Range(std::size_t first, std::size_t count) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < count; ++i) offsets.push_back(first + i);
  return offsets;
}

TEST(ParseMissionListTest, TakesNumbersAndRangesJoinedByCommas) {
  const struct {
    const char* text;
    std::vector<int> missions;
  } good[] = {{"7", {7}}, {"2-5", {2, 3, 4, 5}}, {"3,5,7", {3, 5, 7}},
              {"9,1-3,2", {1, 2, 3, 9}}, {"25-25", {25}}};
  for (const auto& c : good) {
    std::vector<int> missions;
    std::string error;
    EXPECT_TRUE(ParseMissionList(c.text, &missions, &error)) << c.text;
    EXPECT_EQ(missions, c.missions) << c.text;
  }
  std::vector<int> all;
  std::string error;
  ASSERT_TRUE(ParseMissionList("1-25", &all, &error));
  EXPECT_EQ(all.size(), 25u);
  // Covers the numbers just outside the range, a reversed range, empty items, a sign, a letter and
  // a blank. One message serves for them and quotes the whole text, not the item at fault.
  for (const char* bad : {"", "0", "26", "5-3", "1,,2", "2-", "-2", "a", "1-2-3", " 3", "3,"}) {
    std::vector<int> missions;
    EXPECT_FALSE(ParseMissionList(bad, &missions, &error)) << bad;
    EXPECT_EQ(error, "\"" + std::string(bad) +
                         "\" is not a list of missions 1 to 25 (like 2-25 or 3,5,7)");
  }
}

TEST(SetFieldsTest, ChangesOnlyTheBytesOfTheNamedFields) {
  // Slot k of mission m starts at 9875 + (m - 1) * 196 + (k - 1) * 4. Points is slot 49, so for
  // mission 3 it starts at 9875 + 392 + 192 = 10459, where the two low bytes differ.
  const struct {
    const char* name;
    std::vector<int> missions;
    std::vector<std::string> words;
    bool force;
    // Holds only bytes whose value differs, not every byte written: password 2 starts at 297 + 288
    // = 585, and 590 is missing because it is blank before and after.
    std::vector<std::size_t> changed;  // offsets, by hand from the layout
  } cases[] = {
      // 1250 (E2 04) becomes 1500 (DC 05); 70 (46) becomes 60 (3C).
      {"an option by its value", {3}, {"Points=1500"}, false,
       Range(9875 + 2 * 196 + 48 * 4, 2)},
      {"a word", {1}, {"Move Time=60"}, false, {9875 + 11 * 4}},
      // "QUIBS 02" becomes "AB      ": its blank stays.
      {"a password, padded", {2}, {"Password=AB"}, false,
       {585, 586, 587, 588, 589, 591, 592}},
      // A blank line becomes "WELL DONE": its blank stays.
      {"a congratulations line, no mission", {}, {"Congrats 3=WELL DONE"}, false,
       {14841, 14842, 14843, 14844, 14846, 14847, 14848, 14849}},
      {"a hidden slot with force", {25}, {"Slot 42=6"}, true, {9875 + 24 * 196 + 41 * 4}},
      {"every mission", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25},
       {"Sheep=Off"}, false, {}},
  };
  for (const auto& c : cases) {
    ChallengeSet set = DefaultSet();
    EXPECT_EQ(SetFields(set, c.missions, c.words, c.force), Errors{}) << c.name;
    std::vector<std::size_t> changed = c.changed;
    if (changed.empty()) {  // Sheep (slot 38) in all 25: each of its four bytes went 5 -> 0
      // 5 and 0 differ only in the lowest byte of the slot, so one offset per mission is enough:
      // 9875 + 148 = 10023 for the first, 14727 for the last.
      for (int m = 0; m < kMissions; ++m) changed.push_back(9875 + m * 196 + 37 * 4);
    }
    EXPECT_EQ(Differences(DefaultSet(), set), changed) << c.name;
  }
}

TEST(SetFieldsTest, StoresTextsAndValuesAsTheEditorWould) {
  ChallengeSet set = DefaultSet();
  ASSERT_EQ(SetFields(set, {4},
                      {"Password=secret", "TeamName=reds", "Lines 3=go: now!", "CPU Controller=okay",
                       "Quib Select=ON", "Bazooka=on", "Drill=25", "Mine Delay=RANDOM",
                       "Move Time=INFINITE", "Captain=" + std::string(18, 'c')},
                      false),
            Errors{});
  // Six letters raised to capitals, two blanks to fill the eight edited characters, then the ninth
  // byte, the NUL, as it was.
  EXPECT_EQ(Text(Password(set, 4)), std::string("SECRET  ") + '\0');
  // Only the 8 characters the editor edits; the last 10 keep their bytes.
  EXPECT_EQ(Text(TeamFieldBytes(set, 4, TeamField::TeamName)), "REDS              ");
  EXPECT_EQ(Text(MissionLine(set, 4, 3)), "GO: NOW!" + std::string(22, ' ') + '\0');
  EXPECT_EQ(Text(TeamFieldBytes(set, 4, TeamField::Captain)), std::string(18, 'C'));
  EXPECT_EQ(Slot(set, 4, 18), 1);
  EXPECT_EQ(Slot(set, 4, 24), 1);
  // A word's number depends on its field: On is -1 for Bazooka but 1 for Quib Select.
  EXPECT_EQ(Slot(set, 4, 31), -1);
  EXPECT_EQ(Slot(set, 4, 41), 25);
  EXPECT_EQ(Slot(set, 4, 29), 4);
  EXPECT_EQ(Slot(set, 4, 12), 70);

  ChallengeSet team = DefaultSet();
  // A mark in the last of the 18 bytes tells a kept tail from one padded with blanks, which the
  // default's blank tail cannot show.
  TeamFieldBytes(team, 1, TeamField::TeamName)[17] = '!';
  ASSERT_EQ(SetFields(team, {1}, {"TeamName=BLUES"}, false), Errors{});
  EXPECT_EQ(Text(TeamFieldBytes(team, 1, TeamField::TeamName)), "BLUES" + std::string(12, ' ') + "!");
  ASSERT_EQ(SetFields(team, {1}, {"TeamName=The Blue Team"}, true), Errors{});
  // The 13 characters run past the 8 edited ones, yet the mark at index 17 survives: force does
  // not pad to the field's full width.
  EXPECT_EQ(Text(TeamFieldBytes(team, 1, TeamField::TeamName)), "The Blue Team" + std::string(4, ' ') + "!");
}

TEST(SetFieldsTest, ForceSetsWhatTheEditorCannot) {
  ChallengeSet set = DefaultSet();
  // Points=501 is off the steps of 250, Move Time=-5 is below 20, and slot 25 is one no screen
  // shows.
  ASSERT_EQ(SetFields(set, {2},
                      {"Points=501", "Move Time=-5", "Slot 25=-2147483648", "Landscape=caf\xC3\xA9#",
                       "Member4=" + std::string(18, '~')},
                      true),
            Errors{});
  EXPECT_EQ(Slot(set, 2, 49), 501);
  EXPECT_EQ(Slot(set, 2, 12), -5);
  // The edge of the 32-bit range: 2147483648 does not fit a signed 32-bit int, so reading the
  // digits first and negating them afterwards in that type would overflow.
  EXPECT_EQ(Slot(set, 2, 25), INT32_MIN);
  EXPECT_EQ(Text(Landscape(set, 2)), std::string("caf\x82#   ") + '\0');  // é: 0x82
  EXPECT_EQ(Text(TeamFieldBytes(set, 2, TeamField::Member4)), std::string(18, '~'));
}

// A text's characters are stored as the JSON form stores them (code page 437), with and
// without --force; an error names the character as it was typed.
TEST(SetFieldsTest, TextsAreTheJsonFormsCharacters) {
  // Literals are split after a hex escape where the next letter is itself a hex digit, as in
  // "\x9F" "e"; joined, the escape would swallow the letter.
  const struct {
    std::string value;
    bool force;
    std::string stored;  // TeamName's first 8 bytes, by hand from code page 437; or
    // Empty when the call must succeed. The case with both stored and error empty checks only that
    // 18 characters, 19 bytes in UTF-8, are accepted.
    std::string error;
  } cases[] = {
      {"GR\xC3\x96SSE", true, "GR\x99SSE  ", ""},             // Ö is 0x99, never Latin-1's 0xD6
      {"gr\xC3\xB6\xC3\x9F" "e", true, "gr\x94\xE1" "e   ", ""},  // ö 0x94, ß 0xE1, as given
      {"\xE2\x94\xAC\xE2\x96\x91", true, "\xC2\xB0      ", ""},  // ┬ and ░, box and shade
      {"a\x1B" "b", true, "a\x1B" "b     ", ""},                 // a control character: its code
      {"\xE2\x98\xBA", true, "\x01       ", ""},                 // ☺, 0x01's glyph
      {"abc", false, "ABC     ", ""},
      {"gr\xC3\xB6\xC3\x9F" "e", false, "",
       "TeamName: the editor cannot type \"\xC3\xB6\" (character 3); --force stores it as given"},
      {"\xE2\x94\xAC", false, "",
       "TeamName: the editor cannot type \"\xE2\x94\xAC\" (character 1); --force stores it as "
       "given"},
      {"A\x1B", false, "",
       "TeamName: the editor cannot type \"\\x1B\" (character 2); --force stores it as given"},
      {"a\\", false, "",
       "TeamName: the editor cannot type \"\\\\\" (character 2); --force stores it as given"},
      // No byte draws these, with or without --force.
      {"\xE2\x82\xAC", false, "",
       "TeamName: character U+20AC at position 1 is drawn by no byte of code page 437, the "
       "screens' characters"},
      {"A\xC3\xA0\xC2\x85", true, "",
       "TeamName: character U+0085 at position 3 is drawn by no byte of code page 437, the "
       "screens' characters"},
      {"caf\xE9", true, "", "TeamName: the byte 0xE9 at position 4 is no UTF-8"},  // Latin-1
      // Lengths count characters, not their UTF-8 bytes.
      {std::string("\xC3\x96", 2) + "BCDEFGHIJKLMNOPQR", true, "", ""},
      {std::string("\xC3\x96", 2) + "BCDEFGHIJKLMNOPQRS", true, "",
       "TeamName: 19 characters, longer than the field's 18"},
  };
  for (const auto& c : cases) {
    ChallengeSet set = DefaultSet();
    const Errors errors = SetFields(set, {1}, {"TeamName=" + c.value}, c.force);
    EXPECT_EQ(errors, c.error.empty() ? Errors{} : Errors{c.error}) << c.value;
    if (!c.stored.empty()) {
      EXPECT_EQ(Text(TeamFieldBytes(set, 1, TeamField::TeamName)).substr(0, 8), c.stored)
          << c.value;
    }
    if (!errors.empty()) {
      EXPECT_EQ(set, DefaultSet()) << c.value;
    }
  }
}

TEST(SetFieldsTest, EveryErrorIsReportedAndNothingIsSet) {
  ChallengeSet set = DefaultSet();
  // These 20 words give 18 errors. A field counts as given only once a word for it is accepted:
  // points=750 passes after Points=501 and Points=lots were refused, and move_time=70 passes, so
  // only the later Move Time=20 is a repeat. Both also show that names match in any case, with _
  // for a blank.
  const Errors errors = SetFields(
      set, {1},
      {"Points=501", "Move Time=65", "Sheep=26", "CPU Controller=GREAT", "Points=lots",
       "Slot 42=6", "Slot 49=750", "Slot 50=1", "Frob=1", "Points", "Password=ab#",
       "Password=ABCDEFGHI", "TeamName=ABCDEFGHI", "Lines 1=" + std::string(31, 'A'),
       "Congrats 1=\xC3\xA9", "Number CPU Quibs=4.0", "Bazooka=99999999999", "points=750",
       "move_time=70", "Move Time=20"},
      false);
  // Errors follow the order of the words. Bazooka's 99999999999 is past 32 bits and so counts as
  // no number. The hint at --force appears only where force would help: TeamName can take up to 18
  // characters, Password no more than 8.
  EXPECT_EQ(errors,
            (Errors{
                "Points: 501 is not a value the editor sets (500..10000 in steps of 250); --force "
                "sets it anyway",
                "Move Time: 65 is not a value the editor sets (20..70 in steps of 10); --force "
                "sets it anyway",
                "Sheep: 26 is not a value the editor sets (-1..25); --force sets it anyway",
                "CPU Controller: \"GREAT\" is not a number nor one of GOOD, OKAY, POOR",
                "Points: \"lots\" is not a number",
                "Slot 42: no screen shows this slot, so the editor never sets it; --force sets "
                "it anyway",
                "Slot 49 is shown as \"Points\": set it by that name",
                "no field is named \"Slot 50\" (quibchl set --help lists the names)",
                "no field is named \"Frob\" (quibchl set --help lists the names)",
                "\"Points\" is not NAME=VALUE",
                "Password: the editor cannot type \"#\" (character 3); --force stores it as given",
                "Password: 9 characters, the editor takes 8",
                "TeamName: 9 characters, the editor takes 8; --force takes up to 18",
                "Lines 1: 31 characters, the editor takes 30",
                "Congrats 1: the editor cannot type \"\xC3\xA9\" (character 1); --force stores "
                "it as given",
                "Number CPU Quibs: \"4.0\" is not a number",
                "Bazooka: \"99999999999\" is not a number nor one of On, Off",
                "\"Move Time\" names a field given before",  // the first Move Time was refused
            }));
  // The two accepted words, points=750 and move_time=70, must not be applied either: one error
  // holds back the whole call.
  EXPECT_EQ(set, DefaultSet());
  // Force lifts the editor's rules but not the limits of storage: eight characters for Password, a
  // byte for each character, a number for a slot.
  const Errors forced = SetFields(set, {1},
                                  {"Password=ABCDEFGHI", "Lines 2=\xE2\x82\xAC", "Slot 42=x"},
                                  true);
  EXPECT_EQ(forced, (Errors{"Password: 9 characters, longer than the field's 8",
                            "Lines 2: character U+20AC at position 1 is drawn by no byte of code "
                            "page 437, the screens' characters",
                            "Slot 42: \"x\" is not a number"}));
  EXPECT_EQ(set, DefaultSet());
}

TEST(MissionsTextTest, WritesTheFormTheListsAreGivenIn) {
  // A run of two is already shortened, to 3-4 and not 3,4.
  const struct {
    std::vector<int> missions;
    const char* text;
  } cases[] = {
      {{3}, "mission 3"},
      {{3, 4}, "missions 3-4"},
      {{2, 5, 9}, "missions 2,5,9"},
      {{1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
       "missions 1-3,5,7-25"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
       "missions 1-25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MissionsText(c.missions), c.text);
    const std::string list = std::string(c.text).substr(std::string(c.text).find(' ') + 1);
    std::vector<int> parsed;
    std::string error;
    ASSERT_TRUE(ParseMissionList(list, &parsed, &error)) << list;
    EXPECT_EQ(parsed, c.missions) << list;
  }
}

TEST(SetFieldsTest, BlanksAroundANameAreNoPartOfIt) {
  ChallengeSet expected = DefaultSet();
  SetSlot(expected, 2, 12, 20);
  for (const char* word : {"Move Time=20", "Move Time =20", " Move Time=20", "  Move Time  =20"}) {
    ChallengeSet set = DefaultSet();
    EXPECT_EQ(SetFields(set, {2}, {word}, false), Errors{}) << word;
    EXPECT_EQ(set, expected) << word;
  }
}

TEST(SetFieldsTest, TellsMissionFieldsFromTheCampaignsOwn) {
  EXPECT_FALSE(NamesMissionField({"Congrats 1=A", "congrats_10=B"}));
  EXPECT_TRUE(NamesMissionField({"Congrats 1=A", "Points=750"}));
  EXPECT_TRUE(NamesMissionField({"Slot 42=1"}));
  EXPECT_FALSE(NamesMissionField({"Frob=1"}));
}

TEST(CopyPartsTest, CopiesEachPartFieldByFieldAndNothingElse) {
  // A source mission unlike the default in every byte of its text, team and option blocks.
  ChallengeSet source = DefaultSet();
  // Small letters and slots of 0x7A7A7A7A are nothing the editor could have stored, so the copies
  // below need force.
  for (std::uint8_t& b : MissionText(source, 5)) b = 'x';
  for (std::uint8_t& b : CpuTeam(source, 5)) b = 'y';
  for (std::uint8_t& b : MissionOptions(source, 5)) b = 0x7A;
  const std::size_t text7 = 7 * 297;            // mission 8's text
  const std::size_t team7 = 7425 + 7 * 98;      // mission 8's team
  const std::size_t options7 = 9875 + 7 * 196;  // mission 8's options
  // Turns slot numbers into offsets in mission 8, four for each slot: slot 12 gives 11247 + 44 =
  // 11291 up to 11294. Sorting is needed because the table lists slots out of order while
  // Differences runs upwards.
  const auto slots = [&](std::vector<int> numbers) {
    std::vector<std::size_t> offsets;
    std::sort(numbers.begin(), numbers.end());
    for (int k : numbers) {
      for (std::size_t i = 0; i < 4; ++i) offsets.push_back(options7 + (k - 1) * 4 + i);
    }
    return offsets;
  };
  std::vector<std::size_t> lines_but_last;
  for (std::size_t line = 1; line < 9; ++line) {
    for (std::size_t i : Range(text7 + line * 31, 30)) lines_but_last.push_back(i);
  }
  const struct {
    CopyPart part;
    // Within a text block, nine lines of 31 bytes fill 0 to 278, landscape starts at 279 and
    // password at 288, nine bytes each, which makes 297.
    std::vector<std::size_t> changed;
  } cases[] = {
      {CopyPart::kTexts, lines_but_last},  // lines 2..9, never the header
      {CopyPart::kPassword, Range(text7 + 288, 8)},  // never the last byte, the NUL's place
      {CopyPart::kLandscape, Range(text7 + 279, 8)},
      {CopyPart::kTeam, Range(team7, 98)},
      {CopyPart::kOptions, slots({49, 16, 17, 13, 14, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29,
                                  46, 12, 15})},
      {CopyPart::kWeapons, slots({31, 35, 39, 43, 32, 40, 36, 33, 44, 37, 41, 34, 45, 47, 48,
                                  38})},
  };
  for (const auto& c : cases) {
    ChallengeSet set = source;
    EXPECT_EQ(CopyParts(set, 5, {8}, {c.part}, true), Errors{});
    EXPECT_EQ(Differences(source, set), c.changed) << static_cast<int>(c.part);
  }
  ChallengeSet set = source;
  // Mission 5 is both source and target, which changes nothing; missions 6 and 25 each differ in
  // 98 team bytes and 8 password bytes, 212 in all.
  EXPECT_EQ(CopyParts(set, 5, {5, 6, 25}, {CopyPart::kTeam, CopyPart::kPassword}, true),
            Errors{});
  EXPECT_EQ(Differences(source, set).size(), 2u * (98 + 8));
  // The ninth byte is still mission 25's own NUL; the source has an x there, which a copy of the
  // whole field would bring along.
  EXPECT_EQ(Text(Password(set, 25)), std::string(8, 'x') + '\0');
  EXPECT_EQ(Text(CpuTeam(set, 6)), std::string(98, 'y'));
}

TEST(CopyPartsTest, CopiesOnlyWhatTheEditorCouldHaveWrittenUnlessForced) {
  ChallengeSet source = DefaultSet();
  // Only the source mission is spoiled, and the errors name it once for each field, however many
  // missions are copied to.
  SetSlot(source, 3, 12, 90);   // Move Time: past 70
  SetSlot(source, 3, 49, 600);  // Points: off the steps of 250
  SetSlot(source, 3, 31, 40);   // Bazooka: past 25
  // The editor stores neither "a" nor "#", but a field gets one error line, for the first such
  // character.
  std::copy_n("a#b", 3, Password(source, 3).begin());
  std::copy_n("q", 1, MissionLine(source, 3, 4).begin());  // a small letter: never stored
  TeamFieldBytes(source, 3, TeamField::Captain)[0] = 0x99;
  TeamFieldBytes(source, 3, TeamField::TeamName)[12] = '#';  // past what the editor edits
  Landscape(source, 3)[8] = 'X';  // the last byte is never copied, so never checked
  const struct {
    std::vector<CopyPart> parts;
    // Points comes before Move Time although its slot number is higher, 49 against 12: the order
    // is that of the fields, not of the slots.
    Errors errors;
  } cases[] = {
      {{CopyPart::kOptions, CopyPart::kWeapons, CopyPart::kPassword},
       {"mission 3, Points: 600 is not a value the editor sets (500..10000 in steps of 250); "
        "--force copies it anyway",
        "mission 3, Move Time: 90 is not a value the editor sets (20..70 in steps of 10); "
        "--force copies it anyway",
        "mission 3, Bazooka: 40 is not a value the editor sets (-1..25); --force copies it "
        "anyway",
        "mission 3, Password: the editor never stores \"a\" (character 1); --force copies it "
        "as it is"}},
      {{CopyPart::kTexts},
       {"mission 3, Lines 4: the editor never stores \"q\" (character 1); --force copies it "
        "as it is"}},
      {{CopyPart::kTeam},
       {"mission 3, Captain: the editor never stores \"\xC3\x96\" (character 1); --force copies "
        "it as it is"}},  // 0x99 is Ö
      {{CopyPart::kLandscape}, {}},
  };
  for (const auto& c : cases) {
    ChallengeSet set = source;
    EXPECT_EQ(CopyParts(set, 3, {4, 5}, c.parts, false), c.errors);
    ChallengeSet forced = source;
    EXPECT_EQ(CopyParts(forced, 3, {4, 5}, c.parts, true), Errors{});
    if (c.errors.empty()) {
      EXPECT_EQ(set, forced);
    } else {
      // In the first case the other options and weapons are valid, yet not even those may be
      // copied.
      EXPECT_EQ(set, source) << "nothing is copied";
    }
  }
  ChallengeSet set = source;
  EXPECT_EQ(CopyParts(set, 3, {4}, {CopyPart::kOptions, CopyPart::kWeapons,
                                    CopyPart::kPassword}, true),
            Errors{});
  // Values out of range arrive as they are, not clamped to 70 and 25.
  EXPECT_EQ(Slot(set, 4, 12), 90);
  EXPECT_EQ(Slot(set, 4, 31), 40);
  EXPECT_EQ(Text(Password(set, 4)).substr(0, 3), "a#b");
}

TEST(CopyPartsTest, PartsAreNamedInAnyCase) {
  EXPECT_EQ(ParseCopyPart("Weapons"), CopyPart::kWeapons);
  EXPECT_EQ(ParseCopyPart("TEXTS"), CopyPart::kTexts);
  EXPECT_EQ(ParseCopyPart("slots"), std::nullopt);
  EXPECT_EQ(ParseCopyPart("header"), std::nullopt);
}

}  // namespace
}  // namespace quib
