// The editor after a failed save: still running on the main menu with every edit, the error on
// the menu's message row, and S again or Q still there.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "editor/frame.h"
#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_console.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector Bytes(const ChallengeSet& set) { return ByteVector(set.bytes.begin(), set.bytes.end()); }

auto OnTemporary() {
  return [](const std::string& path) { return path.find(".quibtask-save") != std::string::npos; };
}

class FailedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.AddFile("camp.chl", old, 0600);
    ASSERT_TRUE(LoadChallenge(editor, {"camp.chl"}).ok());
    editor.challenge_set.bytes[5000] ^= 0x5a;  // an edit
    edited = editor.challenge_set;
  }
  void DrawMenuAndWait() { EXPECT_THROW(MainMenu(editor), KeyboardClosed); }

  const ByteVector old = Pattern(kChallengeSetSize, 1, 13);
  MemoryFileSystem fs;
  ScriptedConsole console;
  Editor editor{console, fs};
  ChallengeSet edited;
};

TEST_F(FailedSaveTest, EditorStaysOnTheMenuWithItsEditsAndTheErrorLine) {
  fs.fault = Inject({FileOp::kWrite, EIO, OnTemporary()});
  console.Keys("S");
  MainMenu(editor);
  EXPECT_FALSE(editor.quit_flag);
  EXPECT_EQ(editor.challenge_set, edited);
  EXPECT_EQ(editor.current_mission, 1);
  EXPECT_EQ(fs.Contents("camp.chl"), old);

  DrawMenuAndWait();
  EXPECT_EQ(
      console.Row(22),
      OnThisSystem("    cannot write the new copy of " + Quoted("camp.chl") +
                   ": Input/output error (error 5)"));
  EXPECT_EQ(console.Row(20), std::string(28, ' ') + "Q. Quit");
  EXPECT_EQ(console.Row(23), "    Enter Option :");
  EXPECT_EQ(console.CursorColumn(), 20);
  EXPECT_EQ(console.CursorRow(), 23);

  console.Keys("s");  // the fault hit once; this save goes through
  MainMenu(editor);
  EXPECT_TRUE(editor.quit_flag);
  EXPECT_EQ(fs.Contents("camp.chl"), Bytes(edited));
}

// A name of UTF-8 characters is drawn as those characters in code page 437 (ö is 0x94, ß
// 0xE1), never as its bytes' glyphs (├╢├ƒ); the campaign's own bytes are not touched.
TEST_F(FailedSaveTest, TheErrorLineDrawsANameAsItsCharacters) {
  const std::string name = "Neue Gr\xC3\xB6\xC3\x9F" "e.chl";
  fs.AddFile(name, old, 0600);
  ASSERT_TRUE(LoadChallenge(editor, {name}).ok());
  fs.fault = Inject({FileOp::kWrite, EIO, OnTemporary()});
  console.Keys("S");
  MainMenu(editor);
  DrawMenuAndWait();
  const std::string row = console.Row(22);
  const std::string drawn =
      "    cannot write the new copy of " + Quoted("Neue Gr\x94\xE1" "e.chl") + ": ";
  EXPECT_EQ(row.substr(0, drawn.size()), drawn) << row;
  EXPECT_EQ(Bytes(editor.challenge_set), old);
}

TEST_F(FailedSaveTest, QuitAfterAFailedSaveLeavesTheFile) {
  fs.fault = Inject({FileOp::kRename, EIO});
  console.Keys("SQ");
  RunEditor(editor);
  EXPECT_TRUE(editor.quit_flag);
  EXPECT_EQ(fs.Contents("camp.chl"), old);
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
}

TEST_F(FailedSaveTest, TheErrorLineIsShownOnceAndFitsTheRow) {
  const std::string long_name = std::string(60, 'd') + "/camp.chl";
  fs.AddFolder(std::string(60, 'd'));
  fs.AddFile(long_name, old);
  ASSERT_TRUE(LoadChallenge(editor, {long_name}).ok());
  fs.fault = Inject({FileOp::kSync, EIO});
  console.Keys("S");
  MainMenu(editor);
  ASSERT_FALSE(editor.quit_flag);
  DrawMenuAndWait();
  const std::string row = console.Row(22);
  // Column 5 to 80: the start and the number stay, the middle gives way.
  ASSERT_EQ(row.size(), 80u);
  const std::string start = "    cannot flush the new copy of " + Quoted(long_name).substr(0, 1);
  EXPECT_EQ(row.substr(0, start.size()), start);
  EXPECT_NE(row.find("..."), std::string::npos);
  const std::string reason = OnThisSystem("Input/output error (error 5)");
  EXPECT_EQ(row.substr(row.size() - reason.size()), reason);
  EXPECT_EQ(console.Row(21), "");
  EXPECT_EQ(console.Row(23), "    Enter Option :");

  console.Keys("x");
  MainMenu(editor);
  DrawMenuAndWait();
  EXPECT_EQ(console.Row(22), "");
}

// Another user replaces the campaign with a link to a file of theirs while it is edited: S
// writes nothing, says why on the message row, and the editor keeps its edits. Once that link
// is moved away, S makes the campaign anew.
TEST_F(FailedSaveTest, ALinkPlantedWhileEditingIsRefusedAndTheEditsStay) {
  fs.AddFile("victim", Pattern(40, 9, 13), 0600);
  fs.AddLink("camp.chl", "victim");
  console.Keys("S");
  MainMenu(editor);
  EXPECT_FALSE(editor.quit_flag);
  EXPECT_EQ(editor.challenge_set, edited);
  EXPECT_EQ(fs.Contents("victim"), Pattern(40, 9, 13));
  EXPECT_EQ(fs.Find("camp.chl")->link, "victim");
  DrawMenuAndWait();
  EXPECT_EQ(console.Row(22),
            "    " + Quoted("camp.chl") + " now leads to another file; nothing written (move that "
            "away first)");

  ASSERT_TRUE(fs.Remove("camp.chl").ok());
  console.Keys("S");
  MainMenu(editor);
  EXPECT_TRUE(editor.quit_flag);
  EXPECT_EQ(fs.Contents("camp.chl"), Bytes(edited));
  EXPECT_EQ(fs.Contents("victim"), Pattern(40, 9, 13));
}

}  // namespace
}  // namespace quib
