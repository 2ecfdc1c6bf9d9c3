#include "editor/frame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "editor/start_note.h"
#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_console.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The main menu as the screen shows it, row by row, for the given mission.
std::string MenuScreen(const std::string& mission) {
  std::vector<std::string> rows(kScreenRows);
  rows[0] = Spaces(29) + "Quibstrike";
  rows[1] = Spaces(25) + "Custom Challenge Mode Editor";
  rows[4] = Spaces(28) + "1. Edit Level Texts";
  rows[6] = Spaces(28) + "2. Edit Computer Team Details";
  rows[8] = Spaces(28) + "3. Edit General Options";
  rows[10] = Spaces(28) + "4. Edit Weapons";
  rows[12] = Spaces(28) + "5. Edit Congrations Screen";  // "Congrations": spelt so on purpose
  rows[14] = Spaces(28) + "6. Change Mission";
  rows[17] = Spaces(28) + "S. Save & Quit";
  rows[19] = Spaces(28) + "Q. Quit";
  rows[22] = Spaces(4) + "Enter Option :";  // the blank after the colon does not show
  rows[23] = Spaces(30) + "Current Mission : " + mission;
  std::string screen;
  for (std::size_t i = 0; i < rows.size(); ++i) screen += (i ? "\n" : "") + rows[i];
  return screen;
}

ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

class FrameTest : public ::testing::Test {
 protected:
  // Loads name from the in-memory file system, expecting success.
  void Load(const std::string& name = "camp.chl") {
    const Status status = LoadChallenge(editor, {name});
    ASSERT_TRUE(status.ok()) << status.message;
  }
  // One main menu pass that stops at the key read because the script has run out: the screen
  // is then as the user sees it while the editor waits.
  void DrawMenuAndWait() { EXPECT_THROW(MainMenu(editor), KeyboardClosed); }

  MemoryFileSystem fs;
  ScriptedConsole console;
  Editor editor{console, fs};
};

TEST_F(FrameTest, MainMenuLayoutAndPromptCursor) {
  fs.AddFile("camp.chl", Pattern(kChallengeSetSize, 1, 7));
  Load();
  DrawMenuAndWait();
  EXPECT_EQ(console.Screen(), MenuScreen("1"));
  EXPECT_EQ(console.CursorColumn(), 20);  // where the key is awaited
  EXPECT_EQ(console.CursorRow(), 23);
  EXPECT_EQ(console.StrayWrites(), 0);
}

// The start note names the file as its characters look in code page 437: the name's UTF-8 is
// never drawn byte by byte as box pieces (├╢├ƒ); a character without a glyph, or a byte that
// is no UTF-8, is one '?'.
TEST_F(FrameTest, TheMessageRowDrawsNamesAsTheirCharacters) {
  const struct {
    const char* name;
    const char* drawn;
  } cases[] = {
      {"Neue Gr\xC3\xB6\xC3\x9F" "e.chl", "Neue Gr\x94\xE1" "e.chl"},
      {"\xC3\x89t\xC3\xA9.chl", "\x90t\x82.chl"},            // Été
      {"\xE2\x82\xAC" "uro.chl", "?uro.chl"},                  // € has no glyph
      {"bad\xFF" "byte.chl", "bad?byte.chl"},                 // no UTF-8
      {"\xE5\xAE\xB6.chl", "?.chl"},                          // 家: one glyph, not three
  };
  for (const auto& c : cases) {
    Load(c.name);
    editor.message = StartNote(c.name, editor.file_is_new, "").row;
    DrawMenuAndWait();
    EXPECT_EQ(console.Row(22), std::string("    ") + c.drawn + " is a new file: S creates it")
        << c.name;
  }
}

TEST_F(FrameTest, MissionNumberStartsAtColumn49) {
  Load();
  editor.current_mission = 25;
  DrawMenuAndWait();
  EXPECT_EQ(console.Cell(49, 24), '2');
  EXPECT_EQ(console.Cell(50, 24), '5');
  EXPECT_EQ(console.Screen(), MenuScreen("25"));
}

TEST_F(FrameTest, OptionKeyIsEchoedUpperCasedAtThePrompt) {
  Load();
  const struct {
    std::vector<std::uint8_t> keys;
    std::uint8_t echo;
  } cases[] = {
      {{'x'}, 'X'}, {{'7'}, '7'}, {{kKeyEnter}, kKeyEnter}, {{kKeyExtended, kScanUp}, 0}};
  for (const auto& c : cases) {
    for (std::uint8_t key : c.keys) console.Key(key);
    MainMenu(editor);
    EXPECT_EQ(console.Cell(20, 23), c.echo);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(FrameTest, KeysThatDoNothingReturnAndTheMenuIsDrawnAgain) {
  Load();
  const ChallengeSet before = editor.challenge_set;
  const std::vector<std::vector<std::uint8_t>> cases = {
      {'x'}, {'0'}, {'7'}, {'A'}, {' '}, {kKeyEnter}, {kKeyBackspace},
      // special keys: the scan code is swallowed, so Up is not "H" and PgDn is not "Q"
      {kKeyExtended, kScanUp}, {kKeyExtended, kScanDown}, {kKeyExtended, kScanPgDn},
      {kKeyExtended, 'S'}, {kKeyExtended, '1'}};
  for (const auto& keys : cases) {
    for (std::uint8_t key : keys) console.Key(key);
    const int clears = console.Clears();
    MainMenu(editor);
    EXPECT_FALSE(editor.quit_flag);
    EXPECT_EQ(editor.current_mission, 1);
    EXPECT_EQ(console.KeysLeft(), 0u);
    DrawMenuAndWait();
    EXPECT_EQ(console.Clears(), clears + 2);
    EXPECT_EQ(console.Screen(), MenuScreen("1"));
  }
  EXPECT_EQ(editor.challenge_set, before);
  EXPECT_TRUE(fs.Paths().empty());
}

TEST_F(FrameTest, QuitKeysEndTheRunWithoutWritingAndClearTheScreen) {
  fs.AddFile("camp.chl", Pattern(kChallengeSetSize, 3, 7));
  for (std::uint8_t key : {std::uint8_t{'Q'}, std::uint8_t{'q'}, kKeyEsc}) {
    Load();
    editor.challenge_set.bytes[100] ^= 0xff;  // an edit, to be dropped
    console.Key(key);
    RunEditor(editor);
    EXPECT_TRUE(editor.quit_flag);
    EXPECT_EQ(console.Screen(), std::string(24, '\n'));
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(fs.Contents("camp.chl"), Pattern(kChallengeSetSize, 3, 7));
  }
}

TEST_F(FrameTest, SaveKeysWriteTheImageAndEndTheRun) {
  for (std::uint8_t key : {std::uint8_t{'S'}, std::uint8_t{'s'}}) {
    fs.AddFile("camp.chl", Pattern(kChallengeSetSize, 5, 7));
    Load();
    editor.challenge_set.bytes[0] = 'Z';
    console.Key(key);
    RunEditor(editor);
    EXPECT_TRUE(editor.quit_flag);
    EXPECT_EQ(console.Screen(), std::string(24, '\n'));
    std::vector<std::uint8_t> expected = Pattern(kChallengeSetSize, 5, 7);
    expected[0] = 'Z';
    EXPECT_EQ(fs.Contents("camp.chl"), expected);
    EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
  }
}

// The ways out of the five screens, each from the main menu and back to it: Q, q and Esc at a
// screen's prompt leave it at once. The text screens read a special key as two option keys, so
// Page Down (its scan code is the code of "Q") leaves them too; the option screens drop it.
TEST_F(FrameTest, EveryScreenLeavesOnQLowerQAndEscBackToTheMenu) {
  struct Screen {
    std::uint8_t key;   // at the main menu
    int column;         // of the labels
    const char* label;  // the first one, on row 5
    const char* quit_line;
  };
  const Screen mission{'1', 7, "Mission Header.... 1 : ", "Q: Quit Text Editor"};
  const Screen team{'2', 7, "Team Name.....1 : ", "Q: Quit Text Editor"};
  const Screen options{'3', 8, "Points................1 : ", "Q: Quit Options Editor"};
  const Screen weapons{'4', 12, "Bazooka......... 1 : ", "Q: Quit Weapon Editor"};
  const Screen congrats{'5', 7, "Congrats Header... 1 : ", "Q: Quit Text Editor"};
  const std::vector<std::uint8_t> page_down = {kKeyExtended, kScanPgDn};
  const std::vector<std::uint8_t> page_down_then_q = {kKeyExtended, kScanPgDn, 'Q'};
  const struct {
    const Screen& screen;
    std::vector<std::uint8_t> keys;  // at the screen's prompt, the last one leaves
    int passes;                      // the screen's draws
  } cases[] = {
      {mission, {'Q'}, 1},  {mission, {'q'}, 1},  {mission, {kKeyEsc}, 1},
      {mission, page_down, 2},
      {team, {'Q'}, 1},     {team, {'q'}, 1},     {team, {kKeyEsc}, 1},
      {team, page_down, 2},
      {congrats, {'Q'}, 1}, {congrats, {'q'}, 1}, {congrats, {kKeyEsc}, 1},
      {congrats, page_down, 2},
      {options, {'Q'}, 1},  {options, {'q'}, 1},  {options, {kKeyEsc}, 1},
      {options, page_down_then_q, 2},
      {weapons, {'Q'}, 1},  {weapons, {'q'}, 1},  {weapons, {kKeyEsc}, 1},
      {weapons, page_down_then_q, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("screen ") + static_cast<char>(c.screen.key) + ", " +
                 std::to_string(c.keys.size()) + " keys ending in " +
                 std::to_string(c.keys.back()));
    console = ScriptedConsole();
    Load();
    const ChallengeSet before = editor.challenge_set;
    console.Key(c.screen.key);
    for (std::uint8_t key : c.keys) console.Key(key);
    MainMenu(editor);

    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_FALSE(editor.quit_flag);
    EXPECT_EQ(console.Clears(), 1 + c.passes);  // the menu, then each pass of the screen
    // The screen as it was left, with the way out echoed at its prompt.
    EXPECT_TRUE(console.Row(5).starts_with(Spaces(c.screen.column - 1) + c.screen.label))
        << console.Row(5);
    EXPECT_EQ(console.Row(20), Spaces(6) + c.screen.quit_line);
    EXPECT_EQ(console.Cell(20, 23), c.keys.back() == 'q' ? 'Q' : c.keys.back());
    for (const auto& position : console.ReadPositions()) {
      EXPECT_EQ(position, std::make_pair(20, 23));
    }
    EXPECT_EQ(editor.challenge_set, before);
    EXPECT_TRUE(fs.Paths().empty());

    DrawMenuAndWait();
    EXPECT_EQ(console.Screen(), MenuScreen("1"));
  }
}

TEST_F(FrameTest, ChangeMissionKeyStepsTheMissionAndTheMenuShowsIt) {
  Load();
  console.Keys("6");
  console.Special(kScanUp);
  console.Special(kScanUp);
  console.Key(kKeyEnter);
  MainMenu(editor);
  EXPECT_FALSE(editor.quit_flag);
  EXPECT_EQ(editor.current_mission, 3);
  DrawMenuAndWait();
  EXPECT_EQ(console.Screen(), MenuScreen("3"));
}

// ChangeMission on a drawn menu: the keys, the mission it ends on and row 24 at each key read.
TEST_F(FrameTest, ChangeMissionWrapsAndRedrawsOnlyTheNumber) {
  const std::string label = Spaces(30) + "Current Mission : ";
  const struct {
    std::int16_t start;
    std::vector<std::uint8_t> keys;  // Enter is added
    std::int16_t end;
  } cases[] = {
      {25, {kKeyExtended, kScanUp}, 1},
      {1, {kKeyExtended, kScanDown}, 25},
      {10, {kKeyExtended, kScanDown}, 9},
      {9, {kKeyExtended, kScanUp}, 10},
      {24, {kKeyExtended, kScanUp, kKeyExtended, kScanUp, kKeyExtended, kScanUp}, 2},
      {2, {kKeyExtended, kScanDown, kKeyExtended, kScanDown, kKeyExtended, kScanDown}, 24},
      // other keys and scan codes change nothing
      {5, {'x', kKeyEsc, '6', kKeyExtended, kScanLeft, kKeyExtended, kScanPgUp,
           kKeyExtended, kKeyEnter},
       5},
  };
  for (const auto& c : cases) {
    Load();
    editor.current_mission = c.start;
    DrawMenuAndWait();
    for (std::uint8_t key : c.keys) console.Key(key);
    console.Key(kKeyEnter);
    const int clears = console.Clears();
    const std::size_t reads = console.ReadPositions().size();
    ChangeMission(editor);
    EXPECT_EQ(editor.current_mission, c.end) << c.start;
    EXPECT_EQ(console.Clears(), clears) << "nothing is redrawn but the number";
    const std::string number = std::to_string(c.end);
    EXPECT_EQ(console.Row(24), label + number) << c.start;  // no stray digit after 10 -> 9
    // The number is written where the label ends and the key is read just after it.
    EXPECT_EQ(console.ReadPositions().back(),
              std::make_pair(49 + static_cast<int>(number.size()), 24));
    EXPECT_GT(console.ReadPositions().size(), reads);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(FrameTest, ChangeMissionShowsEachStepBeforeTheNextKey) {
  Load();
  editor.current_mission = 10;
  DrawMenuAndWait();
  console.Special(kScanDown);  // 10 -> 9: the 0 of 10 must go
  EXPECT_THROW(ChangeMission(editor), KeyboardClosed);
  EXPECT_EQ(console.Cell(49, 24), '9');
  EXPECT_EQ(console.Cell(50, 24), ' ');
  EXPECT_EQ(console.CursorColumn(), 50);
}

TEST_F(FrameTest, UsageWithoutExactlyOneArgument) {
  // An empty or all-blank argument is no word.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a.chl", "b.chl"}, {""}, {" \t"}}) {
    const Status status = LoadChallenge(editor, args);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_EQ(status.message, "Usage : quibtask [filename]\n\n");
  }
  EXPECT_TRUE(fs.log.empty());
}

// Records of 15105 bytes: exactly one whole record is accepted, and its first 15105 bytes used.
TEST_F(FrameTest, SizeRules) {
  const struct {
    std::size_t size;
    bool accepted;
  } cases[] = {{15104, false}, {15105, true}, {15106, true}, {30209, true}, {30210, false},
               {0, false}};
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = Pattern(c.size, 9, 7);
    fs.AddFile("camp.chl", bytes);
    fs.log.clear();
    editor.challenge_set = ChallengeSet{};
    const Status status = LoadChallenge(editor, {"camp.chl"});
    if (c.accepted) {
      ASSERT_TRUE(status.ok()) << c.size << ": " << status.message;
      EXPECT_TRUE(std::equal(editor.challenge_set.bytes.begin(), editor.challenge_set.bytes.end(),
                             bytes.begin()))
          << c.size;
      EXPECT_EQ(editor.refusal_detail, "");
    } else {
      EXPECT_EQ(ExitStatus(status), 1) << c.size;
      EXPECT_EQ(status.message, "Invalid challenge mode\n") << c.size;
      // The line for standard error: what was found, what was expected, and the way out
      // where this build runs (each system's words are held by its end-to-end tests).
      EXPECT_EQ(editor.refusal_detail, Quoted("camp.chl") + " holds " + std::to_string(c.size) +
                                           " bytes; a challenge file holds 15105 bytes (" +
                                           NewCampaignWay() + ")");
    }
    EXPECT_FALSE(editor.file_is_new);
    EXPECT_EQ(fs.Contents("camp.chl"), bytes) << c.size;
    for (const std::string& line : fs.log) {
      EXPECT_EQ(line.find("write"), std::string::npos) << line;
      EXPECT_EQ(line.find("truncate"), std::string::npos) << line;
    }
  }
}

TEST_F(FrameTest, LongerFileIsSavedBackAsExactly15105Bytes) {
  for (std::size_t size : {15106u, 30209u}) {
    fs.AddFile("camp.chl", Pattern(size, 2, 7));
    Load();
    console.Keys("S");
    RunEditor(editor);
    std::vector<std::uint8_t> expected = Pattern(size, 2, 7);
    expected.resize(kChallengeSetSize);
    EXPECT_EQ(fs.Contents("camp.chl"), expected) << size;
  }
}

TEST_F(FrameTest, MissingFileStartsFromTheDefaultCampaignAndCreatesNothingUntilSave) {
  editor.challenge_set.bytes.fill(0xAA);
  editor.current_mission = 7;
  editor.quit_flag = true;
  Load("new.chl");
  EXPECT_EQ(editor.challenge_set, DefaultSet());
  // a few bytes by hand: mission 1's header line and mission 25's points (750 + 250 * 24)
  EXPECT_EQ(std::string(editor.challenge_set.bytes.begin(), editor.challenge_set.bytes.begin() + 13),
            "MISSION 1... ");
  EXPECT_EQ(Slot(editor.challenge_set, 25, 49), 6750);
  EXPECT_EQ(editor.current_mission, 1);
  EXPECT_FALSE(editor.quit_flag);
  EXPECT_TRUE(editor.file_is_new);
  EXPECT_TRUE(fs.Paths().empty());

  DrawMenuAndWait();
  EXPECT_EQ(console.Screen(), MenuScreen("1"));
  EXPECT_TRUE(fs.Paths().empty());

  console.Keys("S");
  MainMenu(editor);
  EXPECT_TRUE(editor.quit_flag);
  const ChallengeSet expected = DefaultSet();
  EXPECT_EQ(fs.Contents("new.chl"),
            std::vector<std::uint8_t>(expected.bytes.begin(), expected.bytes.end()));
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"new.chl"});
}

TEST_F(FrameTest, MissingFileThenQuitLeavesNoFile) {
  Load("new.chl");
  console.Keys("q");
  RunEditor(editor);
  EXPECT_TRUE(fs.Paths().empty());
}

// Every open failure but a missing file in an existing folder stops with 103.
TEST_F(FrameTest, OpenFailuresOtherThanMissingAre103) {
  fs.AddFolder("dir");
  fs.AddFile("readonly.chl", Pattern(kChallengeSetSize, 1, 7), 0444);
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"nodir/camp.chl", "No such file or directory"},
      {"dir", "Is a directory"},
      {"readonly.chl", "Permission denied"},
  };
  for (const auto& c : cases) {
    const Status status = LoadChallenge(editor, {c.path});
    EXPECT_EQ(ExitStatus(status), 103) << c.path;
    EXPECT_EQ(status.message, "cannot open " + Quoted(c.path) + " for reading and writing: " +
                                  c.reason + " (error 103)");
  }
  EXPECT_EQ(fs.Contents("readonly.chl"), Pattern(kChallengeSetSize, 1, 7));
  EXPECT_FALSE(fs.Exists("nodir/camp.chl"));
}

}  // namespace
}  // namespace quib
