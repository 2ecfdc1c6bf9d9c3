#include "editor/start_note.h"

#include <gtest/gtest.h>

#include "base/cp437.h"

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
    const StartNoteLines note = StartNote(c.file, c.is_new, c.kept, CommandShell::kPosix, 100);
    EXPECT_EQ(note.row, c.note) << c.file << " " << c.kept;
    EXPECT_EQ(note.at_end, "") << "the row holds it all";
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
    EXPECT_EQ(StartNote("camp.chl", false, c.kept, CommandShell::kCmd, 100).row, c.note) << c.kept;
  }
}

// The message row holds 76 columns (5 to 80): a file's name loses its middle, the words stay,
// and the command that opens the kept edits is shown whole or not at all (then whole on
// standard error as the editor ends).
TEST(StartNoteTest, TheCommandIsShownWholeOrPrintedAtTheEnd) {
  const std::string file = "campaign-" + std::string(60, 'x') + ".chl";  // 73 characters
  const std::string head22 = "campaign-" + std::string(13, 'x');
  const std::string tail23 = std::string(19, 'x') + ".chl";
  const std::string at_end = " opens the unsaved edits kept earlier";
  const std::string printed = "Unsaved edits kept: quibtask prints the command that opens them "
                              "as it ends";  // 74 columns
  const std::string name36 = std::string(31, 'n') + ".save";  // fills the short form's 76
  const struct {
    std::string file;
    bool is_new;
    std::string kept;
    CommandShell shell;
    std::string row;
    std::string at_end;
  } cases[] = {
      // README.txt's example: the name in the command alone, which fits.
      {"My Campaign.chl", false, "My Campaign.chl.save", CommandShell::kPosix,
       "Unsaved edits kept: quibtask 'My Campaign.chl.save' opens them", ""},
      {"My Campaign.chl", false, "My Campaign.chl.save", CommandShell::kCmd,
       "Unsaved edits kept: quibtask \"My Campaign.chl.save\" opens them", ""},
      // 20 + 9 + 36 + 11 columns: exactly the row; one more and it goes to the end.
      {"n.chl", false, name36, CommandShell::kPosix,
       "Unsaved edits kept: quibtask " + name36 + " opens them", ""},
      {"n.chl", false, "n" + name36, CommandShell::kPosix, printed,
       "quibtask n" + name36 + at_end},
      {file, false, file + ".save", CommandShell::kPosix, printed,
       "quibtask " + file + ".save" + at_end},
      {"my " + file, false, "my " + file + ".save", CommandShell::kPosix, printed,
       "quibtask 'my " + file + ".save'" + at_end},
      // A new file: its name is cut to leave the command whole (39 columns of words and 22 of
      // command leave 15: 6 of its start, "...", 6 of its end) ...
      {file, true, "camp.chl.save", CommandShell::kPosix,
       "campai...xx.chl is new (S creates it); unsaved edits: quibtask camp.chl.save", ""},
      // ... or to 9 beside 67 columns of words when the command cannot fit.
      {file, true, file + ".save.2", CommandShell::kPosix,
       "cam...chl is new (S creates it); the command for unsaved edits comes at exit",
       "quibtask " + file + ".save.2" + at_end},
      // 28 columns of words leave 48 to a new file's name.
      {file, true, "", CommandShell::kPosix, head22 + "..." + tail23 + " is a new file: S creates it",
       ""},
      // A character the row draws as its glyph may be shown; one it has no glyph for (the
      // row would draw '?') may not, and the end names it as it is.
      {"Gr\xC3\xB6\xC3\x9F" "e.chl", false, "Gr\xC3\xB6\xC3\x9F" "e.chl.save", CommandShell::kPosix,
       "Unsaved edits kept in Gr\xC3\xB6\xC3\x9F" "e.chl.save: quibtask 'Gr\xC3\xB6\xC3\x9F"
       "e.chl.save' opens them",
       ""},
      {"\xE2\x82\xAC.chl", false, "\xE2\x82\xAC.chl.save", CommandShell::kPosix, printed,
       "quibtask '\xE2\x82\xAC.chl.save'" + at_end},
      // A name no terminal shows as it is: no command, the name escaped.
      {"a\x1B.chl", false, "a\x1B.chl.save", CommandShell::kPosix, printed,
       "the unsaved edits kept earlier are in 'a\\x1B.chl.save'"},
      // For cmd.exe the name as every Windows line names a file: double quotes only where
      // the name needs them.
      {"a\xFF.chl", false, "a\xFF.chl.save", CommandShell::kCmd, printed,
       "the unsaved edits kept earlier are in a\\xFF.chl.save"},
      {"my a\x1B.chl", false, "my a\x1B.chl.save", CommandShell::kCmd, printed,
       "the unsaved edits kept earlier are in \"my a\\x1B.chl.save\""},
  };
  for (const auto& c : cases) {
    const StartNoteLines note = StartNote(c.file, c.is_new, c.kept, c.shell);
    EXPECT_EQ(note.row, c.row) << c.kept;
    EXPECT_EQ(note.at_end, c.at_end) << c.kept;
    EXPECT_LE(Cp437FromUtf8(note.row).size(), 76u) << c.kept;
  }
  // Measured as the screen draws it: a character of two bytes takes one column.
  const std::string name = std::string(40, 'a') + "\xC3\xB6" + std::string(10, 'b') + ".chl";
  EXPECT_EQ(StartNote(name, true, "", CommandShell::kPosix).row,
            std::string(22, 'a') + "..." + std::string(8, 'a') + "\xC3\xB6" +
                std::string(10, 'b') + ".chl is a new file: S creates it");
}

}  // namespace
}  // namespace quib
