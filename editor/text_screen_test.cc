/*
 * Drives the text screens with scripted keys over a default challenge set and compares the drawn
 * rows and the stored bytes. The layout tests feed a single key that leaves at once, some after
 * planting odd bytes, and look at the rows. The edit tests hold tables of cases: Check applies a
 * case's changes to a copy of the set, plays the keys and requires both sets to be equal, so a
 * stray write anywhere fails. Keys must be queued before the screen function is called, because it
 * returns only after a leaving key.
 */
#include "editor/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "challenge/default_set.h"
#include "editor/screens.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_console.h"

namespace quib {
namespace {

using namespace std::string_view_literals;
using Screen = void (*)(Editor&);

struct Fixture {
  ScriptedConsole console;
  MemoryFileSystem fs;
  // Declared after console and fs because its initialiser uses them, and members are constructed
  // in the order of declaration.
  Editor editor{console, fs};

  explicit Fixture(int mission) {
    FillDefaultChallengeSet(editor.challenge_set);
    editor.current_mission = static_cast<std::int16_t>(mission);
  }
  // Overwrites the set's bytes from offset on without a bounds check, so offset plus the length
  // must stay within the set. Call it before the screen runs.
  void Put(std::size_t offset, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), editor.challenge_set.bytes.begin() + offset);
  }
};

// A row as ScriptedConsole::Row shows it: text from a column on, trailing blanks dropped.
std::string At(int column, std::string_view text) {
  // Columns count from 1, so text at column 7 gets six blanks before it; column 0 would wrap to a
  // huge length.
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  // For a row of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Every row of the screen; rows not listed are empty.
void ExpectScreen(const ScriptedConsole& console, std::map<int, std::string> rows) {
  for (int row = 1; row <= kScreenRows; ++row) {
    // Indexing the map inserts an empty string for a row that is not listed, which is why rows is
    // taken by value and not as const.
    EXPECT_EQ(console.Row(row), rows[row]) << "row " << row;
  }
}

// The header every screen starts with, and its quit line and prompt with the echoed key.
std::map<int, std::string> Frame(int mission, char echo) {
  return {
      {1, At(30, "Quibstrike")},
      {2, At(26, "Custom Challenge Mode Editor")},
      {20, At(7, "Q: Quit Text Editor")},
      {23, At(5, std::string("Enter Option : ") + echo)},
      {24, At(31, "Current Mission : " + std::to_string(mission))},
  };
}

TEST(TextScreenLayoutTest, MissionTextOfTheDefaultCampaign) {
  Fixture f(3);
  f.console.Keys("q");
  EditMissionText(f.editor);
  // The key typed is a small q, but the prompt echoes the capital.
  auto rows = Frame(3, 'Q');
  rows[5] = At(7, "Mission Header.... 1 : MISSION 3...");
  rows[6] = At(7, "[Blank Line]...... 2 :");
  for (int line = 3; line <= 9; ++line) {
    rows[line + 4] = At(7, "Mission Text...... " + std::to_string(line) + " :");
  }
  rows[15] = At(7, "Password.......... P : QUIBS 03");
  rows[16] = At(7, "Custom Landscape.. L :");
  ExpectScreen(f.console, rows);
  // One read only, at the prompt: it starts in column 5 and "Enter Option : " has 15 characters,
  // so the cursor waits in column 20 of row 23.
  EXPECT_EQ(f.console.ReadPositions(), (std::vector<std::pair<int, int>>{{20, 23}}));
}

TEST(TextScreenLayoutTest, CpuTeamOfTheDefaultCampaign) {
  Fixture f(25);
  f.console.Keys("Q");
  EditCpuTeam(f.editor);
  auto rows = Frame(25, 'Q');
  rows[5] = At(7, "Team Name.....1 : TEAMNAME");
  rows[7] = At(7, "Captain...... 2 : CPU QUIB 1");
  rows[8] = At(7, "Quib 2....... 3 : CPU QUIB 2");
  rows[9] = At(7, "Quib 3....... 4 : CPU QUIB 3");
  rows[10] = At(7, "Quib 4....... 5 : CPU QUIB 4");
  rows[12] = At(7, "Sample Bank.. 6 : ENGLISH");
  ExpectScreen(f.console, rows);
}

TEST(TextScreenLayoutTest, CongratsOfTheDefaultCampaign) {
  Fixture f(7);
  f.console.Keys("\x1b");
  EditCongratsText(f.editor);
  auto rows = Frame(7, '\x1b');
  rows[5] = At(7, "Congrats Header... 1 :  C O N G R A T U L A T I O N S");
  rows[6] = At(7, "[Blank Line]...... 2 :");
  for (int line = 3; line <= 9; ++line) {
    rows[line + 4] = At(7, "Text.............. " + std::to_string(line) + " :");
  }
  // The tenth line is chosen with 0, since an option is a single key, and follows the ninth in row
  // 14.
  rows[14] = At(7, "Text.............. 0 :");
  ExpectScreen(f.console, rows);
}

// Bytes another program may have written: small letters, a comma, control and high bytes,
// terminators that are not NUL, TeamName characters 9..18. All are shown as stored.
TEST(TextScreenLayoutTest, OddBytesAreShownAsStored) {
  Fixture mission(1);
  // Five odd characters and 25 blanks fill bytes 0 to 29 of the line; the Z put next lands on byte
  // 30 and must still be drawn.
  mission.Put(MissionLineOffset(1, 1), "a,b\x01\xe9" + std::string(25, ' '));
  mission.Put(MissionLineOffset(1, 1) + 30, "Z"sv);
  mission.Put(MissionTextOffset(1) + kPasswordOffset + 8, "#"sv);
  // The sv suffix keeps the two NULs inside the literal; the expected row shows them as blanks,
  // with the ! still in its place after them.
  mission.Put(MissionTextOffset(1) + kLandscapeOffset, "\x7f~{}\x80\xff\0\0!"sv);
  mission.console.Keys("Q");
  EditMissionText(mission.editor);
  EXPECT_EQ(mission.console.Row(5), At(7, "Mission Header.... 1 : a,b\x01\xe9" + std::string(25, ' ') + "Z"));
  EXPECT_EQ(mission.console.Row(15), At(7, "Password.......... P : QUIBS 01#"));
  EXPECT_EQ(mission.console.Row(16), At(7, "Custom Landscape.. L : \x7f~{}\x80\xff  !"));

  Fixture team(1);
  team.Put(TeamFieldOffset(1, TeamField::TeamName) + 8, "abcdefghij"sv);
  team.Put(TeamFieldOffset(1, TeamField::Member4) + 17, "\x9b"sv);
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow, so
  // the 2 would become part of it.
  team.Put(TeamFieldOffset(1, TeamField::SampleBank), "\x01" "2,4;6a8"sv);
  team.console.Keys("Q");
  EditCpuTeam(team.editor);
  EXPECT_EQ(team.console.Row(5), At(7, "Team Name.....1 : TEAMNAMEabcdefghij"));
  EXPECT_EQ(team.console.Row(10), At(7, "Quib 4....... 5 : CPU QUIB 4       \x9b"));
  EXPECT_EQ(team.console.Row(12), At(7, "Sample Bank.. 6 : \x01" "2,4;6a8"));

  Fixture congrats(1);
  congrats.Put(CongratsLineOffset(10), "x"sv);
  congrats.Put(CongratsLineOffset(10) + 32, "\xfe"sv);
  congrats.console.Keys("Q");
  EditCongratsText(congrats.editor);
  EXPECT_EQ(congrats.console.Row(14), At(7, "Text.............. 0 : x" + std::string(31, ' ') + "\xfe"));
}

// One run of a screen: the keys, and the bytes the image must then differ in (file offsets).
struct EditCase {
  const char* name;
  Screen screen;
  int mission;
  std::string_view keys;
  std::vector<std::pair<std::size_t, std::string_view>> changes;
  int passes;                      // screens drawn: one per option key
  // Columns start at 1, so a zero column can stand for a case that opens no field.
  std::pair<int, int> entry{0, 0};  // where the field's first key is read, if a field opens
};

// Takes expected by value: callers pass the fixture's set as it is before the run, and the listed
// changes are applied to that copy alone.
void Check(const EditCase& c, Fixture& f, ChallengeSet expected) {
  SCOPED_TRACE(c.name);
  for (const auto& [offset, bytes] : c.changes) {
    std::copy(bytes.begin(), bytes.end(), expected.bytes.begin() + offset);
  }
  f.console.Keys(c.keys);
  c.screen(f.editor);
  // Keys left over would mean that the screen returned before the end of the script.
  EXPECT_EQ(f.console.KeysLeft(), 0u);
  EXPECT_TRUE(f.editor.challenge_set == expected);
  // Only helps to find a mismatch: the comparison above already fails, and this names the first
  // differing offset.
  for (std::size_t i = 0; i < expected.bytes.size(); ++i) {
    if (f.editor.challenge_set.bytes[i] != expected.bytes[i]) {
      ADD_FAILURE() << "first difference at offset " << i;
      break;
    }
  }
  EXPECT_EQ(f.console.Clears(), c.passes);
  if (c.entry.first != 0) {
    // The final pass only reads the leaving key, so passes - 1 option keys come before the field's
    // first key, whose index is therefore passes - 1. The assertion keeps that index within the
    // list.
    ASSERT_GE(f.console.ReadPositions().size(), static_cast<std::size_t>(c.passes));
    EXPECT_EQ(f.console.ReadPositions()[static_cast<std::size_t>(c.passes - 1)], c.entry);
  }
}

TEST(TextScreenEditTest, OneEditPerFieldKindChangesOnlyItsBytes) {
  const std::size_t text2 = MissionTextOffset(2);
  const std::size_t team25 = CpuTeamOffset(25);
  const std::string back10(10, '\b');
  // Ten backspaces blank out the ten characters of "CPU QUIB 1", so typing bob leaves BOB and
  // seven blanks. The string is a named local because the case keeps only a view of it.
  const std::string captain = "2" + back10 + "bob\rQ";
  // Offsets follow from where typing lands. The header "MISSION 2..." has 12 characters; three
  // backspaces go back to byte 9, so ! is stored there with two blanks after it. The
  // congratulations header already holds 30 characters, so of three ! typed only two fit, at bytes
  // 30 and 31.
  const EditCase cases[] = {
      {"blank line", EditMissionText, 2, "2hi\rQ", {{text2 + 31, "HI"}}, 2, {30, 6}},
      {"ninth line", EditMissionText, 2, "9z\rq", {{text2 + 8 * 31, "Z"}}, 2, {30, 13}},
      {"header line", EditMissionText, 2, "1\b\b\b!\rQ", {{text2 + 9, "!  "}}, 2, {42, 5}},
      {"password, small p", EditMissionText, 2, "p\b\bxy\r\x1b", {{text2 + 294, "XY"}}, 2,
       {38, 15}},
      {"landscape", EditMissionText, 2, "Lmoon\rQ", {{text2 + 279, "MOON"}}, 2, {30, 16}},
      {"team name", EditCpuTeam, 25, "1\b\bxy\rQ", {{team25 + 14, "XY"}}, 2, {33, 5}},
      {"captain", EditCpuTeam, 25, captain, {{team25 + 26, "BOB       "}}, 2, {35, 7}},
      {"member 4", EditCpuTeam, 25, "5\b9\rQ", {{team25 + 89, "9"}}, 2, {35, 10}},
      {"sample bank", EditCpuTeam, 25, "6\b\b\b\b\b\b\bfrench\rQ", {{team25, "FRENCH "}}, 2,
       {32, 12}},
      {"congrats header", EditCongratsText, 1, "1!!!\rQ", {{kCongratsOffset + 30, "!!"}}, 2,
       {60, 5}},
      {"congrats line 10", EditCongratsText, 1, "0end\rQ", {{kCongratsOffset + 297, "END"}}, 2,
       {30, 14}},
      {"congrats line 9", EditCongratsText, 1, "9x\rQ", {{kCongratsOffset + 264, "X"}}, 2,
       {30, 13}},
      {"leave at once", EditMissionText, 25, "Q", {}, 1},
      {"keys that select nothing", EditCpuTeam, 1, "07AZ\rPLq", {}, 8},
      {"congrats ignores P and L", EditCongratsText, 1, "PL\x1b", {}, 3},
  };
  for (const EditCase& c : cases) {
    // A new fixture per case, so edits and recorded reads do not carry over.
    Fixture f(c.mission);
    Check(c, f, f.editor.challenge_set);
  }
}

// The screens read one code per pass: the scan code of a special key is the next option key.
// Page Down's is "Q", which leaves (FrameTest.EveryScreenLeavesOnQLowerQAndEscBackToTheMenu).
TEST(TextScreenEditTest, SpecialKeysArriveAsTwoOptionKeys) {
  // In the first case the NUL selects nothing and causes a redraw, P opens the password, backspace
  // and X replace its last character, and Q leaves on the third pass. Keys with a NUL need the sv
  // suffix, or the view would end there; "\0" stands apart from a following digit, which would
  // otherwise join the octal escape.
  const EditCase cases[] = {
      {"Down opens the password", EditMissionText, 4, "\0P\bX\rQ"sv,
       {{MissionTextOffset(4) + 295, "X"}}, 3, {38, 15}},
      {"Up selects nothing", EditMissionText, 4, "\0HQ"sv, {}, 3},
      {"Alt+N opens the team name", EditCpuTeam, 4, "\0" "1\bX\rQ"sv,
       {{CpuTeamOffset(4) + 15, "X"}}, 3, {33, 5}},
      {"Alt+M opens the captain", EditCpuTeam, 4, "\0" "2z\rQ"sv,
       {{CpuTeamOffset(4) + 26 + 10, "Z"}}, 3, {35, 7}},
      {"Down selects nothing on congrats", EditCongratsText, 4, "\0PQ"sv, {}, 3},
  };
  for (const EditCase& c : cases) {
    Fixture f(c.mission);
    Check(c, f, f.editor.challenge_set);
  }
}

// Bytes the user does not erase stay as the file had them; only a..z within the editable
// characters of the chosen field turn into capitals, and no terminator is written.
TEST(TextScreenEditTest, EnterAloneKeepsOddBytes) {
  // before is planted at offset ahead of the run, and after is what the same bytes must hold when
  // the screen has returned.
  struct OddCase {
    const char* name;
    Screen screen;
    std::size_t offset;
    std::string_view before;
    std::string_view keys;
    std::string_view after;
  };
  const std::size_t line3 = MissionLineOffset(1, 3);
  const std::size_t name = TeamFieldOffset(1, TeamField::TeamName);
  // The team name case shows the limit of eight editable characters: backspace blanks the eighth,
  // while the small letters from the ninth on stay small. In the landscape case the NUL at byte 4
  // counts as text and the blanks after it do not, so the typed o is stored at byte 5.
  const OddCase cases[] = {
      {"mission line", EditMissionText, line3, "a,b\x01\xe9\0 q                     zZ"sv,
       "3\rQ", "A,B\x01\xe9\0 Q                     ZZ"sv},
      {"full line takes nothing", EditMissionText, line3, "abcdefghijklmnopqrstuvwxyz1234!"sv,
       "3xy\rQ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234!"sv},
      {"team name tail", EditCpuTeam, name, "teamname$bcdefgh;j"sv, "1\b\rQ",
       "TEAMNAM $bcdefgh;j"sv},
      {"landscape terminator", EditMissionText, MissionTextOffset(1) + kLandscapeOffset,
       "m,  \0   x"sv, "Lo\rQ", "M,  \0O  x"sv},
      {"congrats line", EditCongratsText, CongratsLineOffset(2), "~small~", "2\rQ", "~SMALL~"},
  };
  for (const OddCase& c : cases) {
    Fixture f(1);
    f.Put(c.offset, c.before);
    // Two passes, one for the key that opens the field and one for Q; entry stays at zero, so the
    // cursor position is not checked.
    const EditCase run = {c.name, c.screen, 1, c.keys, {{c.offset, c.after}}, 2};
    Check(run, f, f.editor.challenge_set);
  }
}

}  // namespace
}  // namespace quib
