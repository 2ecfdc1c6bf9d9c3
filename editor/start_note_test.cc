#include "editor/start_note.h"

#include <gtest/gtest.h>

#include "base/folder_separator.h"

namespace quib {
namespace {

TEST(StartNoteTest, SaysWhatTheFirstMenuMustSay) {
  const struct {
    const char* file;
    bool is_new;
    const char* kept;
    const char* note;
  } cases[] = {
      {"camp.chl", false, "", ""},
      {"camp.chl", true, "", "camp.chl is a new file: S creates it"},
      {"camp.chl", false, "camp.chl.save",
       "Unsaved edits kept in camp.chl.save: quibtask camp.chl.save opens them"},
      {"camp.chl", true, "camp.chl.save.2",
       "camp.chl is new (S creates it); unsaved edits: quibtask camp.chl.save.2"},
      {"dir/camp.chl", false, "dir/camp.chl.save",
       "Unsaved edits kept in dir/camp.chl.save: quibtask dir/camp.chl.save opens them"},
      // Names a shell would split or read otherwise are quoted in the command.
      {"my camp.chl", false, "my camp.chl.save",
       "Unsaved edits kept in my camp.chl.save: quibtask 'my camp.chl.save' opens them"},
      {"it's.chl", false, "it's.chl.save",
       "Unsaved edits kept in it's.chl.save: quibtask 'it'\\''s.chl.save' opens them"},
      {"-camp.chl", false, "-camp.chl.save",
       "Unsaved edits kept in -camp.chl.save: quibtask -camp.chl.save opens them"},
      {"~camp.chl", false, "~camp.chl.save",
       "Unsaved edits kept in ~camp.chl.save: quibtask '~camp.chl.save' opens them"},
      {"$HOME.chl", false, "$HOME.chl.save",
       "Unsaved edits kept in $HOME.chl.save: quibtask '$HOME.chl.save' opens them"},
  };
  for (const auto& c : cases) {
    // Wide enough that no name is cut (the next tests cut them).
    EXPECT_EQ(StartNote(c.file, c.is_new, c.kept, CommandShell::kPosix, 100), c.note)
        << c.file << " " << c.kept;
  }
}

// On Windows the command is typed into cmd.exe, which knows double quotes only.
TEST(StartNoteTest, QuotesTheCommandForCmdOnWindows) {
  const struct {
    const char* kept;
    const char* note;
  } cases[] = {
      {"camp.chl.save", "Unsaved edits kept in camp.chl.save: quibtask camp.chl.save opens them"},
      {"My Campaign.chl.save",
       "Unsaved edits kept in My Campaign.chl.save: quibtask \"My Campaign.chl.save\" opens "
       "them"},
      {"C:\\games\\camp.chl.save",
       "Unsaved edits kept in C:\\games\\camp.chl.save: quibtask C:\\games\\camp.chl.save opens "
       "them"},
      {"it's.chl.save", "Unsaved edits kept in it's.chl.save: quibtask it's.chl.save opens them"},
      {"a&b.chl.save", "Unsaved edits kept in a&b.chl.save: quibtask \"a&b.chl.save\" opens them"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartNote("camp.chl", false, c.kept, CommandShell::kCmd, 100), c.note) << c.kept;
  }
}

// The message row holds 76 columns (5 to 80): names lose their middles, the words stay.
TEST(StartNoteTest, ALongNameIsCutInItsMiddleNeverTheWordsAroundIt) {
  const std::string file = "campaign-" + std::string(60, 'x') + ".chl";  // 73 characters
  const std::string head22 = "campaign-" + std::string(13, 'x');
  const std::string tail23 = std::string(19, 'x') + ".chl";
  const struct {
    bool is_new;
    std::string kept;
    CommandShell shell;
    std::string note;
  } cases[] = {
      // 44 columns of words leave 16 to each name: 6 of its start, "...", 7 of its end.
      {false, file + ".save", CommandShell::kPosix,
       "Unsaved edits kept in campai...hl.save: quibtask campai...hl.save opens them"},
      {false, file + ".save", CommandShell::kCmd,
       "Unsaved edits kept in campai...hl.save: quibtask campai...hl.save opens them"},
      // 28 columns of words leave 48 to the name.
      {true, "", CommandShell::kPosix, head22 + "..." + tail23 + " is a new file: S creates it"},
      // 48 columns of words leave 14 to each name.
      {true, file + ".save.2", CommandShell::kPosix,
       "campa...xx.chl is new (S creates it); unsaved edits: quibtask campa...save.2"},
      // A quoted name: the quotes are the command's, around what is left of the name.
      {false, "my " + file + ".save", CommandShell::kPosix,
       "Unsaved edits kept in my cam...l.save: quibtask 'my cam...l.save' opens them"},
  };
  for (const auto& c : cases) {
    const std::string note = StartNote(file, c.is_new, c.kept, c.shell);
    EXPECT_EQ(note, c.note);
    EXPECT_LE(note.size(), 76u);
  }
  // Measured as the screen draws it: a character of two bytes takes one column.
  const std::string name = std::string(40, 'a') + "\xC3\xB6" + std::string(10, 'b') + ".chl";
  EXPECT_EQ(StartNote(name, true, "", CommandShell::kPosix),
            std::string(22, 'a') + "..." + std::string(8, 'a') + "\xC3\xB6" +
                std::string(10, 'b') + ".chl is a new file: S creates it");
}

// The build picks the system's shell: cmd.exe where a backslash separates folders.
TEST(ShellWordTest, TheSystemsShellIsTheOneBuiltFor) {
  EXPECT_EQ(SystemShell(), BackslashSeparatesFolders() ? CommandShell::kCmd : CommandShell::kPosix);
}

TEST(ShellWordTest, QuotesWhatTheShellWouldReadOtherwise) {
  const struct {
    const char* name;
    const char* posix;
    const char* cmd;
  } cases[] = {
      {"camp.chl", "camp.chl", "camp.chl"},
      {"my camp.chl", "'my camp.chl'", "\"my camp.chl\""},
      {"it's.chl", "'it'\\''s.chl'", "it's.chl"},
      {"~camp.chl", "'~camp.chl'", "~camp.chl"},
      {"$HOME.chl", "'$HOME.chl'", "$HOME.chl"},
      {"a&b.chl", "'a&b.chl'", "\"a&b.chl\""},
      {"(1).chl", "'(1).chl'", "\"(1).chl\""},
      {"100%.chl", "100%.chl", "\"100%.chl\""},
      {"dir\\camp.chl", "'dir\\camp.chl'", "dir\\camp.chl"},
      {"Gr\xC3\xB6\xC3\x9F" "e.chl", "'Gr\xC3\xB6\xC3\x9F" "e.chl'", "Gr\xC3\xB6\xC3\x9F" "e.chl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellWord(c.name, CommandShell::kPosix), c.posix) << c.name;
    EXPECT_EQ(ShellWord(c.name, CommandShell::kCmd), c.cmd) << c.name;
  }
}

}  // namespace
}  // namespace quib
