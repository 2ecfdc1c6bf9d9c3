/*
 * Drives RunToolbox from whole command lines over an in-memory file system and standard input, and
 * compares exit status, printed text and file bytes with exact expectations. A test puts files
 * into fs or bytes into in, calls Run or RunInto, then looks at out, err and fs. Both helpers
 * clear out and err first, so output needed after a later run has to be copied beforehand. Files,
 * faults, log lines and input settings persist between the runs of one test. Expected campaigns
 * are mostly the default one altered through the same field accessors, and games holding a
 * campaign come from InstalledBytes, so neither depends on the command under test.
 */
#include "toolbox/toolbox.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/memory_standard_input.h"
#include "testing/system_errors.h"
#include "install/patch_map.h"
#include "toolbox/install_command.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Returned by value, so a test can alter its copy to build an expected campaign while later calls
// still give the unaltered default.
ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

// Gives the campaign in the type that fs.Contents returns and AddFile takes, so that whole files
// can be compared with ==.
ByteVector BytesOf(const ChallengeSet& set) {
  return ByteVector(set.bytes.begin(), set.bytes.end());
}

// GoogleTest builds a new fixture for each TEST_F, so no file, fault or input byte passes from one
// test to the next; within one test they stay until the test changes them.
class ToolboxTest : public ::testing::Test {
 protected:
  // Returns the number the process would exit with, not the Status, so the tests pin what a shell
  // sees. Clearing both strings first makes every expectation about the latest run alone.
  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    return ExitStatus(RunToolbox(fs, in, args, &out, &err));
  }
  // As Run, standard output being output (the file a Stat gave).
  int RunInto(const FileInfo& output, std::vector<std::string> args) {
    out.clear();
    err.clear();
    // The nullptr is an empty at_once; it has to be spelled out because output comes after it in
    // the parameter list.
    return ExitStatus(RunToolbox(fs, in, args, &out, &err, nullptr, &output));
  }
  // Every file's contents, by name.
  std::vector<std::pair<std::string, ByteVector>> Files() const {
    // Names and contents together: comparing two such snapshots shows a file created, removed or
    // altered, which checking a single path would miss.
    std::vector<std::pair<std::string, ByteVector>> files;
    for (const std::string& path : fs.Paths()) files.emplace_back(path, fs.Contents(path));
    return files;
  }
  void AddSet(const std::string& path, const ChallengeSet& set) { fs.AddFile(path, BytesOf(set)); }
  // qbst.exe as the install leaves it with the campaign in the file chl (testing/installed_bytes.h).
  void Install(const std::string& chl) {
    // Reads both files from fs, so each must have been added before. The campaign goes into
    // whatever qbst.exe holds now, and the result replaces it under the same name; no backup is
    // made, so a test that needs one adds it itself.
    fs.AddFile("qbst.exe", InstalledBytes(fs.Contents("qbst.exe"), fs.Contents(chl)));
  }

  // Besides holding files, it records operations in log and can make them fail through fault. Both
  // last for the rest of the test unless they are reset.
  MemoryFileSystem fs;
  // Tests set bytes for what a "-" reads and error to make that read fail; reads counts how often
  // it was read.
  MemoryStandardInput in;
  std::string out;
  std::string err;
};

TEST_F(ToolboxTest, UsageErrorsExitOneWithALineOnStandardError) {
  // The campaign exists, so the cases that name camp.chl can fail for their arguments alone and
  // not for a missing file.
  AddSet("camp.chl", DefaultSet());
  // Some errors come with the usage line and some without: a malformed command line repeats the
  // usage, while a mission number out of range only states the range. 26 and 0 lie just outside
  // the two ends of 1..25.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frob"}, "quibchl: unknown command 'frob'\nquibchl: Try 'quibchl --help'.\n"},
      {{"show"},
       "quibchl: usage: quibchl show [--mission N] FILE\nquibchl: Try 'quibchl show --help'.\n"},
      {{"diff", "camp.chl"},
       "quibchl: usage: quibchl diff A B\nquibchl: Try 'quibchl diff --help'.\n"},
      {{"check", "a", "b", "c"},
       "quibchl: usage: quibchl check FILE [GAME.EXE]\nquibchl: Try 'quibchl check --help'.\n"},
      {{"show", "--force", "camp.chl"},
       "quibchl: unknown option '--force'\nquibchl: usage: quibchl show [--mission N] FILE\n"
       "quibchl: Try 'quibchl show --help'.\n"},
      {{"show", "--mission", "26", "camp.chl"},
       "quibchl: --mission takes a mission number from 1 to 25, not " + Quoted("26") + "\n"},
      {{"show", "--mission=0", "camp.chl"},
       "quibchl: --mission takes a mission number from 1 to 25, not " + Quoted("0") + "\n"},
      {{"show", "camp.chl", "--mission"},
       "quibchl: --mission needs a number\nquibchl: usage: quibchl show [--mission N] FILE\n"
       "quibchl: Try 'quibchl show --help'.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args[0];
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(Run({}), 1);
  // rfind with position 0 can match only at index 0, so this is a test for a prefix. The rest of
  // the general usage text is left open, so that adding a command does not break this test.
  EXPECT_EQ(err.rfind("Usage: quibchl COMMAND ...\n", 0), 0u);
}

// Help can be asked for as "COMMAND --help" and as "help COMMAND"; both must exit 0 and print the
// same text, and the general listing must have a row for the command.
TEST_F(ToolboxTest, EveryCommandHasHelp) {
  for (const char* command :
       {"new", "extract", "show", "export", "import", "set", "copy", "diff", "check", "status"}) {
    EXPECT_EQ(Run({command, "--help"}), 0) << command;
    EXPECT_EQ(out.rfind(std::string("Usage: quibchl ") + command + " ", 0), 0u) << out;
    EXPECT_EQ(err, "");
    // Kept in a copy because the next Run clears out.
    const std::string help = out;
    EXPECT_EQ(Run({"help", command}), 0);
    EXPECT_EQ(out, help);
    EXPECT_EQ(Run({"--help"}), 0);
    // The newline and two spaces before the name, and the space after it, match a row of the
    // listing and not a mention of the word inside some summary.
    EXPECT_NE(out.find(std::string("\n  ") + command + " "), std::string::npos) << "listed";
  }
}

// status's help lists the exit statuses it gives, each as a row, within 80 columns.
TEST_F(ToolboxTest, StatusHelpListsItsExitStatuses) {
  EXPECT_EQ(Run({"status", "--help"}), 0);
  for (const int status : {0, kStatusAsItsBackup, kStatusInstalled, kStatusNoBackup,
                           kStatusUndoRecord}) {
    std::string row = std::to_string(status);
    // Pads the number on the left to five columns, so 0 becomes four spaces and "0". The number
    // must have at most five digits: with more, the unsigned subtraction wraps and insert throws.
    row.insert(0, 5 - row.size(), ' ');
    EXPECT_NE(out.find("\n" + row + "   "), std::string::npos) << status;
  }
  std::size_t start = 0;
  // Takes one line per turn: end is the newline that closes it, so end - start is the length
  // without the newline, and the next line starts one past it.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << out.substr(start, end - start);
  }
}

// --version alone, as quibtask and quibpatch answer it; after a command it is no option.
TEST_F(ToolboxTest, VersionAlone) {
  // The option counts only as the whole command line. An argument after it, or a command before
  // it, makes it a usage error with status 1.
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out, "quibchl " + std::string(Version()) + "\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(Run({"--version", "x"}), 1);
  EXPECT_EQ(Run({"show", "--version"}), 1);
}

TEST_F(ToolboxTest, NewWritesTheDefaultCampaignAndReplacesOnlyWithForce) {
  EXPECT_EQ(Run({"new", "camp.chl"}), 0);
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(DefaultSet()));

  // Has a campaign's size but none of its content, so the comparisons below tell a file left alone
  // from one replaced by the default campaign.
  fs.AddFile("mine.chl", ByteVector(kChallengeSetSize, 'm'));
  EXPECT_EQ(Run({"new", "mine.chl"}), 1);
  EXPECT_EQ(err, "quibchl: " + Quoted("mine.chl") + " exists; give --force to replace it\n");
  EXPECT_EQ(fs.Contents("mine.chl"), ByteVector(kChallengeSetSize, 'm'));
  EXPECT_EQ(Run({"new", "--force", "mine.chl"}), 0);
  EXPECT_EQ(fs.Contents("mine.chl"), BytesOf(DefaultSet()));
}

// Refusals exit with 1, while a failed file operation exits with a number of its own, which a
// script can tell apart.
TEST_F(ToolboxTest, FileErrorsExitWithTheirNumber) {
  fs.AddFile("short.chl", ByteVector(100, 0));
  EXPECT_EQ(Run({"show", "gone.chl"}), 1);
  EXPECT_EQ(err, "quibchl: " + Quoted("gone.chl") + " not found\n");
  // A missing file in an existing directory is plain "not found" with 1; a missing directory is a
  // system error. ENOENT is 2, which would read as "differences found", so the status and the
  // message carry 103 instead.
  EXPECT_EQ(Run({"show", "nodir/camp.chl"}), 103);
  EXPECT_EQ(err, "quibchl: cannot open " + Quoted("nodir/camp.chl") +
                 " for reading: No such file or directory (error 103)\n");
  // Never 2, the status of what diff and check find.
  EXPECT_EQ(Run({"new", "nodir/camp.chl"}), 103);
  EXPECT_EQ(err, "quibchl: cannot create a new file beside " + Quoted("nodir/camp.chl") +
                 ": No such file or directory (error 103)\n");
  // 100 bytes is below the 15105 a campaign takes, so the file is refused for its size and the
  // message gives both numbers.
  EXPECT_EQ(Run({"export", "short.chl"}), 1);
  EXPECT_EQ(err, "quibchl: " + Quoted("short.chl") + " is not a challenge file: it holds 100 "
                 "bytes, not 15105\n");
  // Returning an errno makes that operation fail, and 0 lets it through. Only writes fail here:
  // the new copy can be created but not filled. The fault stays in place for the rest of the test.
  fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kWrite ? ENOSPC : 0; };
  EXPECT_EQ(Run({"new", "camp.chl"}), ENOSPC);
  EXPECT_EQ(err, OnThisSystem("quibchl: cannot write the new copy of " + Quoted("camp.chl") +
                              ": No space left on device (error 28)\n"));
  // The failed write must not leave a partial campaign under the name that was asked for.
  EXPECT_FALSE(fs.Exists("camp.chl"));
}

// Random bytes are mostly not valid text or values in range, so this shows that the JSON form
// loses nothing, even for fields the editor would never write that way.
TEST_F(ToolboxTest, ExportThenImportGivesTheFileBack) {
  for (unsigned seed = 11; seed <= 13; ++seed) {
    fs.AddFile("camp.chl", RandomBytes(kChallengeSetSize, seed));
    // ASSERT, since the JSON for the import is taken from out; after a failed export the rest of
    // the round would test nothing.
    ASSERT_EQ(Run({"export", "camp.chl"}), 0);
    fs.AddFile("camp.json", ByteVector(out.begin(), out.end()));
    // --force is needed from the second seed on, because back.chl is still there from the round
    // before.
    ASSERT_EQ(Run({"import", "--force", "camp.json", "back.chl"}), 0) << err;
    EXPECT_EQ(fs.Contents("back.chl"), fs.Contents("camp.chl"));
  }
}

TEST_F(ToolboxTest, ImportWritesNothingWhenTheJsonIsBroken) {
  AddSet("camp.chl", DefaultSet());
  ASSERT_EQ(Run({"export", "camp.chl"}), 0);
  std::string json = out;
  // The new text has 9 characters where the old one had 8, one more than the password field takes.
  // The JSON itself stays well formed.
  json.replace(json.find("QUIBS 03"), 8, "QUIBS 003");
  // Replaces the 12 characters of the key, colon, space and opening quote. The old value then
  // becomes the value of a new key "X", so one edit gives two faults, a number for a text and an
  // unknown key, without breaking the JSON syntax.
  json.replace(json.find("\"Captain\": \"CPU QUIB 1"), 12, "\"Captain\": 5, \"X\": \"");
  fs.AddFile("camp.json", ByteVector(json.begin(), json.end()));
  EXPECT_EQ(Run({"import", "camp.json", "new.chl"}), 1);
  // One run reports every fault instead of stopping at the first. Within mission 1 the unknown key
  // comes before the Captain line, although it follows it in the JSON.
  EXPECT_EQ(err,
            "quibchl: " + Quoted("camp.json") + ": mission 1: unknown key \"X\"\n"
            "quibchl: " + Quoted("camp.json") + ": mission 1, Captain: expected a text, got "
            "number\n"
            "quibchl: " + Quoted("camp.json") + ": mission 3, Password: 9 characters, longer than "
            "the field's 8\n");
  EXPECT_FALSE(fs.Exists("new.chl"));
  // Comparing the whole list also rules out a temporary copy left behind under another name.
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"camp.chl", "camp.json"}));
}

// Extract undoes the install, and the install of what it extracts changes no byte, on random
// bytes (install/installed_campaign_test.cc checks the same of the install itself).
TEST_F(ToolboxTest, ExtractIsTheInverseOfThePatch) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const ByteVector chl = RandomBytes(kChallengeSetSize, seed);
    // The different seed keeps the executable's bytes unrelated to the campaign's, so a byte taken
    // from the wrong place would show.
    const ByteVector exe = RandomBytes(kGameExecutableSize, seed + 100);
    fs.AddFile("camp.chl", chl);
    fs.AddFile("qbst.exe", exe);
    Install("camp.chl");
    // Makes sure that the install changed something; with an install that did nothing, the first
    // half of the round would rest on no real patch.
    ASSERT_NE(fs.Contents("qbst.exe"), exe);
    // Random campaign bytes lack the NULs that extract looks for, hence --as-is; --force is for
    // the back.chl of the round before.
    EXPECT_EQ(Run({"extract", "--force", "--as-is", "qbst.exe", "back.chl"}), 0) << err;
    EXPECT_EQ(fs.Contents("back.chl"), chl) << "extract after the patch gives the file back";

    // Puts the unpatched executable back, so that the other direction starts from bytes no install
    // has touched.
    fs.AddFile("qbst.exe", exe);
    EXPECT_EQ(Run({"extract", "--force", "--as-is", "qbst.exe", "held.chl"}), 0) << err;
    Install("held.chl");
    EXPECT_EQ(fs.Contents("qbst.exe"), exe) << "the install after extract changes no byte";
  }
}

TEST_F(ToolboxTest, ExtractRefusesAnExecutableThatDoesNotLookLikeTheGameUnlessAsIs) {
  // A game that holds a campaign has a NUL in each of the 285 places; random bytes have few.
  fs.AddFile("qbst.exe", RandomBytes(kGameExecutableSize, 7));
  EXPECT_EQ(Run({"extract", "qbst.exe", "held.chl"}), 1);
  EXPECT_EQ(out, "");
  // The beginning and the end of the message are checked apart, because the count between them
  // depends on the random bytes.
  const std::string refusal = "quibchl: " + Quoted("qbst.exe") + " does not look like the game: ";
  EXPECT_EQ(err.substr(0, refusal.size()), refusal);
  EXPECT_NE(err.find(" of the 285 places where a campaign keeps a NUL hold something else; "
                     "nothing written (--as-is extracts the campaign it holds as it stands)\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs.Exists("held.chl"));
  EXPECT_EQ(Run({"extract", "--force", "qbst.exe", "held.chl"}), 1) << "--force is not --as-is";
  EXPECT_FALSE(fs.Exists("held.chl"));
  EXPECT_EQ(Run({"extract", "--as-is", "qbst.exe", "held.chl"}), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fs.Exists("held.chl"));

  // One place off is enough to refuse; a game holding a campaign is extracted without a word.
  AddSet("camp.chl", DefaultSet());
  // The executable around the campaign is still random, yet extract accepts it below: what it
  // judges is the places inside the campaign, not the rest of the game.
  Install("camp.chl");
  EXPECT_EQ(Run({"extract", "--force", "qbst.exe", "held.chl"}), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(fs.Contents("held.chl"), BytesOf(DefaultSet()));
  ChallengeSet one_off = DefaultSet();
  // The last byte of a password is one of the 285 places that must be NUL, so the installed game
  // is off in exactly one of them.
  Password(one_off, 25).back() = 'X';
  AddSet("camp.chl", one_off);
  Install("camp.chl");
  EXPECT_EQ(Run({"extract", "--force", "qbst.exe", "held.chl"}), 1);
  EXPECT_EQ(err, "quibchl: " + Quoted("qbst.exe") + " does not look like the game: 1 of the 285 "
                 "places where a "
                 "campaign keeps a NUL hold something else; nothing written (--as-is extracts "
                 "the campaign it holds as it stands)\n");
  // held.chl was written by the extract before, so finding it unaltered shows that a refused run
  // does not touch an existing target, even with --force.
  EXPECT_EQ(fs.Contents("held.chl"), BytesOf(DefaultSet()));
}

TEST_F(ToolboxTest, DiffExitsTwoWhenTheFilesDiffer) {
  ChallengeSet a = DefaultSet();
  AddSet("a.chl", a);
  // a.chl already holds its own bytes, so changing the same object and adding it as b.chl gives
  // two files that differ in one slot: mission 9, slot 17, 100 against 750.
  SetSlot(a, 9, 17, 750);
  AddSet("b.chl", a);
  EXPECT_EQ(Run({"diff", "a.chl", "a.chl"}), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run({"diff", "a.chl", "b.chl"}), 2);
  EXPECT_EQ(out, "mission 9: Human Energy..........3 : 100 -> 750\n");
  EXPECT_EQ(err, "");
  // An unreadable operand gives 1 and not 2, so a caller can tell "could not compare" from "they
  // differ".
  EXPECT_EQ(Run({"diff", "a.chl", "gone.chl"}), 1);
  EXPECT_EQ(err, "quibchl: " + Quoted("gone.chl") + " not found\n");
}

TEST_F(ToolboxTest, CheckReportsProblemsAndExitsTwo) {
  AddSet("good.chl", DefaultSet());
  EXPECT_EQ(Run({"check", "good.chl"}), 0);
  EXPECT_EQ(out, "no problems\n");

  ChallengeSet bad = DefaultSet();
  // 0 is just below the range 1..4 that check reports for this slot; every other value stays at
  // its default, so exactly one problem is expected.
  SetSlot(bad, 8, 13, 0);
  AddSet("bad.chl", bad);
  EXPECT_EQ(Run({"check", "bad.chl"}), 2);
  EXPECT_EQ(out, "mission 8: Number Human Quibs....4 : 0 is outside 1..4\n1 problem\n");

  // The editor reads a file of 15105 to 30209 bytes; the builder only one of exactly 15105.
  ByteVector longer = BytesOf(DefaultSet());
  // One byte over makes 15106, the smallest size that is read but reported as a problem.
  longer.push_back(0);
  fs.AddFile("long.chl", longer);
  EXPECT_EQ(Run({"check", "long.chl"}), 2);
  EXPECT_EQ(out,
            Quoted("long.chl") + " holds 15106 bytes: quibtask reads its first 15105, quibpatch "
            "refuses it\n"
            "1 problem\n");
  // 30210 is twice 15105 and the first size that is refused outright, so the status is 1 for
  // invalid input and not 2 for a finding.
  fs.AddFile("double.chl", ByteVector(30210, ' '));
  EXPECT_EQ(Run({"check", "double.chl"}), 1);
  EXPECT_EQ(err,
            "quibchl: " + Quoted("double.chl") + " is not a challenge file: it holds 30210 bytes, "
            "not 15105\n");
}

TEST_F(ToolboxTest, AFileLongerThanACampaignIsReadAsTheEditorReadsIt) {
  // The editor opens 15105 to 30209 bytes, takes the first 15105 and saves 15105.
  ByteVector longer = BytesOf(DefaultSet());
  // 15105 + 95 = 15200 bytes. The tail is 'z' and not zeros or spaces, so that any of it taken
  // into the campaign would show in the output.
  longer.resize(kChallengeSetSize + 95, 'z');
  const std::string note =
      "quibchl: " + Quoted("long.chl") + " holds 15200 bytes: the 95 past its first 15105 are "
      "ignored, as quibtask ignores them\n";
  AddSet("camp.chl", DefaultSet());
  // Commands that leave the file as it is. check returns 2 because the extra length itself counts
  // as a problem, and copying mission 2 onto itself changes nothing, so it has no reason to write.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // after the note
  } cases[] = {
      {{"show", "--mission", "1", "long.chl"}, 0, ""},
      {{"export", "long.chl"}, 0, ""},
      {{"diff", "long.chl", "camp.chl"}, 0, ""},
      {{"check", "long.chl"}, 2, ""},
      {{"copy", "long.chl", "--from", "2", "--to", "2", "options"}, 0, ""},  // nothing changes
  };
  for (const auto& c : cases) {
    // Added afresh for each case, so a command that wrongly rewrote the file fails its own case
    // and does not spoil the next one.
    fs.AddFile("long.chl", longer);
    EXPECT_EQ(Run(c.args), c.status) << c.args[0];
    EXPECT_EQ(err, note + c.err) << c.args[0];
    EXPECT_EQ(fs.Contents("long.chl"), longer) << c.args[0];
  }
  fs.AddFile("long.chl", longer);
  EXPECT_EQ(Run({"show", "--mission", "1", "long.chl"}), 0);
  // Copied before the next Run clears it; the long file and the exact one must show the same page.
  const std::string shown = out;
  EXPECT_EQ(Run({"show", "--mission", "1", "camp.chl"}), 0);
  EXPECT_EQ(out, shown);

  // A command that writes the file writes the campaign: 15105 bytes.
  ChallengeSet expected = DefaultSet();
  // Slot 49 is what the commands call Points, as the set command on the next line relies on.
  SetSlot(expected, 2, 49, 9750);
  EXPECT_EQ(Run({"set", "long.chl", "--mission", "2", "Points=9750"}), 0);
  EXPECT_EQ(err, note);
  EXPECT_EQ(fs.Contents("long.chl"), BytesOf(expected));
  fs.AddFile("long.chl", longer);
  // Missions 1 and 2 differ in their options by default (Points 750 against 1000), so this copy
  // does write, and writing drops the 95 extra bytes.
  EXPECT_EQ(Run({"copy", "long.chl", "--from", "1", "--to", "2", "options"}), 0);
  EXPECT_EQ(err, note);
  EXPECT_EQ(fs.Contents("long.chl").size(), kChallengeSetSize);

  // From standard input as from a file.
  in.bytes = longer;
  EXPECT_EQ(Run({"export", "-"}), 0);
  EXPECT_EQ(err, "quibchl: standard input holds 15200 bytes: the 95 past its first 15105 are "
                 "ignored, as quibtask ignores them\n");
}

// check GAME words a game that holds another campaign as that, region by region, and counts
// only the campaign's own faults as problems; exit status 2 whenever anything is reported.
TEST_F(ToolboxTest, CheckTellsWhichCampaignTheGameHoldsApartFromProblems) {
  AddSet("camp.chl", DefaultSet());
  fs.AddFile("qbst.exe", RandomBytes(kGameExecutableSize, 9));
  // Puts the default campaign into a random executable, so the game and camp.chl agree exactly
  // before any byte is changed by hand.
  Install("camp.chl");
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 0);
  EXPECT_EQ(out, Quoted("qbst.exe") + ": the game holds " + Quoted("camp.chl") +
                     "\nno problems\n");
  EXPECT_EQ(err, "");

  ByteVector exe = fs.Contents("qbst.exe");
  // Texts takes 297 bytes per mission from 415688, so mission 3 starts at 297 * 2, and 297 * 2 +
  // 300 is 3 bytes into mission 4. The blocks take 294 per mission from 483164; 294 * 24 + 293 is
  // the last byte of the last one, at 490513. XOR with 1 changes a byte whatever it held.
  exe[415688 + 297 * 2 + 5] ^= 1;    // mission 3's header line
  exe[415688 + 297 * 2 + 300] ^= 1;  // mission 4's header line
  exe[483164 + 294 * 24 + 100] ^= 1;  // mission 25's computer team
  exe[483164 + 294 * 24 + 293] ^= 1;  // mission 25's slot 49
  fs.AddFile("qbst.exe", exe);
  // Status 2 although the last line says "no problems": the game differs, but the campaign itself
  // has no fault.
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 2);
  EXPECT_EQ(out,
            Quoted("qbst.exe") + ": the game holds another campaign than " + Quoted("camp.chl") +
            ": 2 regions differ\n" +
            Quoted("qbst.exe") + ": Texts at 415688..423112: 2 bytes differ, in missions 3-4\n" +
            Quoted("qbst.exe") + ": mission blocks at 483164..490513: 2 bytes differ, in mission "
            "25\n"
            "no problems\n");

  // Its backup, of this game, holds that campaign: nothing installed since. A campaign fault is
  // the one problem.
  fs.AddFile("qbst.exe.original", exe);
  ChallengeSet faulty = DefaultSet();
  // Adds one fault in the campaign that is also one more byte unlike the game's: Texts goes from 2
  // differing bytes in missions 3-4 to 3 in missions 2-4, while the mission blocks stay at 2.
  Password(faulty, 2).back() = 'X';
  AddSet("faulty.chl", faulty);
  EXPECT_EQ(Run({"check", "faulty.chl", "qbst.exe"}), 2);
  EXPECT_EQ(out,
            "mission 2: Password.......... P : the last byte is X, not NUL\n" +
            Quoted("qbst.exe") + ": the game holds another campaign than " +
            Quoted("faulty.chl") + ": 2 regions differ; it is the one its backup " +
            Quoted("qbst.exe.original") + " holds (nothing installed, or put back since)\n" +
            Quoted("qbst.exe") + ": Texts at 415688..423112: 3 bytes differ, in missions 2-4\n" +
            Quoted("qbst.exe") + ": mission blocks at 483164..490513: 2 bytes differ, in mission "
            "25\n"
            "1 problem\n");
  // From standard input there is no backup to tell it by.
  in.bytes = exe;
  EXPECT_EQ(Run({"check", "camp.chl", "-"}), 2);
  EXPECT_EQ(out,
            "standard input: the game holds another campaign than " + Quoted("camp.chl") +
            ": 2 regions differ\n"
            "standard input: Texts at 415688..423112: 2 bytes differ, in missions 3-4\n"
            "standard input: mission blocks at 483164..490513: 2 bytes differ, in mission 25\n"
            "no problems\n");

  // One byte short of 491805. The size must match exactly, and a wrong one is invalid input with
  // status 1, not a difference.
  fs.AddFile("qbst.exe", ByteVector(kGameExecutableSize - 1, 0));
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 1);
  EXPECT_EQ(err,
            "quibchl: " + Quoted("qbst.exe") + " is not the game executable: it holds 491804 "
            "bytes, not 491805\n");
}

TEST_F(ToolboxTest, SetChangesTheNamedFieldsAndPrintsEachChange) {
  AddSet("camp.chl", DefaultSet());
  // Names match without regard to case, with an underscore for a space and with a short form for
  // the congratulations. Text is stored in capitals. The change lines follow the campaign's own
  // order, not the arguments': Password was given third and is printed first.
  EXPECT_EQ(Run({"set", "camp.chl", "--mission", "3", "Points=1500", "move_time=60",
                 "Password=secret", "Congrats 2=well done"}),
            0)
      << err;
  EXPECT_EQ(out,
            "mission 3: Password.......... P : \"QUIBS 03\" -> \"SECRET\"\n"
            "mission 3: Points................1 : 1250 -> 1500\n"
            "mission 3: Move Time.............I : INFINITE -> 60\n"
            "congratulations: [Blank Line]...... 2 : \"\" -> \"WELL DONE\"\n");
  ChallengeSet expected = DefaultSet();
  SetSlot(expected, 3, 49, 1500);
  SetSlot(expected, 3, 12, 60);
  // The two spaces are part of the expectation: a shorter password is padded to the 8 characters
  // of the field, so nothing of "QUIBS 03" remains after SECRET.
  std::copy_n("SECRET  ", 8, Password(expected, 3).begin());
  std::copy_n("WELL DONE", 9, CongratsLine(expected, 2).begin());
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(expected));

  EXPECT_EQ(Run({"set", "camp.chl", "--all", "Sheep=Off"}), 0);
  // Built on top of the earlier edits, so this also checks that the second run kept what the first
  // one wrote.
  for (int m = 1; m <= kMissions; ++m) SetSlot(expected, m, 38, 0);
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(expected));
  // One line per mission, since each mission's value differs from Off before the run.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 25);

  // Emptied so that the loop below sees the operations of the next run alone. No entry beginning
  // with "create" means that no new copy was started when there was nothing to change.
  fs.log.clear();
  EXPECT_EQ(Run({"set", "camp.chl", "--mission=3", "Points=1500"}), 0);
  EXPECT_EQ(out, Quoted("camp.chl") + ": nothing changed\n");
  for (const std::string& line : fs.log) EXPECT_NE(line.rfind("create", 0), 0u) << line;
}

TEST_F(ToolboxTest, SetAndCopyWriteNothingOnAnyError) {
  AddSet("camp.chl", DefaultSet());
  // Each case must be refused as a whole. In the first one, Points=501 is off the steps (500, 750,
  // 1000...) and Frob is unknown; both are reported in the same run, so the user can correct them
  // together.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"set", "camp.chl", "--mission", "2", "Points=501", "Frob=1"},
       "quibchl: Points: 501 is not a value the editor sets (500..10000 in steps of 250); "
       "--force sets it anyway\n"
       "quibchl: no field is named \"Frob\" (quibchl set --help lists the names)\n"},
      {{"set", "camp.chl", "Points=750"}, "quibchl: which missions? give --mission N or --all\n"},
      {{"set", "camp.chl", "--all", "--mission", "2", "Points=750"},
       "quibchl: --mission and --all do not go together\n"
       "quibchl: usage: quibchl set FILE [--mission N | --all] [--force] NAME=VALUE...\n"
       "quibchl: Try 'quibchl set --help'.\n"},
      {{"set", "camp.chl"},
       "quibchl: usage: quibchl set FILE [--mission N | --all] [--force] NAME=VALUE...\n"
       "quibchl: Try 'quibchl set --help'.\n"},
      {{"copy", "camp.chl", "--to", "2-25", "options"},
       "quibchl: copy needs --from M and --to LIST\n"},
      {{"copy", "camp.chl", "--from", "1", "--to", "2-26", "options"},
       "quibchl: --to: \"2-26\" is not a list of missions 1 to 25 (like 2-25 or 3,5,7)\n"},
      {{"copy", "camp.chl", "--from", "0", "--to", "2", "options"},
       "quibchl: --from takes a mission number from 1 to 25, not " + Quoted("0") + "\n"},
      {{"copy", "camp.chl", "--from", "1", "--to", "2", "options", "header", "slots"},
       "quibchl: " + Quoted("header") + " is no part to copy (texts, password, landscape, team, "
       "options, weapons)\n"
       "quibchl: " + Quoted("slots") + " is no part to copy (texts, password, landscape, team, "
       "options, weapons)\n"},
      {{"copy", "camp.chl", "--from", "1", "--to"},
       "quibchl: --to needs a list of missions\n"
       "quibchl: usage: quibchl copy FILE [--force] --from M --to LIST PART...\n"
       "quibchl: Try 'quibchl copy --help'.\n"},
      {{"set", "gone.chl", "--all", "Points=750"}, "quibchl: " + Quoted("gone.chl") +
       " not found\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args[1];
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out, "");
    EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(DefaultSet()));
    // With the byte comparison above, this shows that neither the campaign nor any file beside it
    // was written.
    EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
  }
}

TEST_F(ToolboxTest, AFailedWriteLeavesTheOldFileWhole) {
  AddSet("camp.chl", DefaultSet());
  // No write goes through: neither the copy nor the rewrite in place.
  fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kWrite ? ENOSPC : 0; };
  // Mission 1 has 750 Points by default, so this is a real change; setting the value it already
  // has would never reach the failing write.
  EXPECT_EQ(Run({"set", "camp.chl", "--mission", "1", "Points=1000"}), ENOSPC);
  EXPECT_EQ(out, "") << "no change is reported that was not written";
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(DefaultSet()));
  // A copy begun beside the campaign has to be gone again after the failure.
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
}

TEST_F(ToolboxTest, CopyCopiesPartsOfOneMissionOntoOthers) {
  ChallengeSet set = DefaultSet();
  // Mission 1 gets values the others lack, at least one for each part copied below: Points for
  // options, slot 31 for weapons, and a text line. The value -1 is the one printed as On.
  SetSlot(set, 1, 49, 2000);
  SetSlot(set, 1, 31, -1);
  SetSlot(set, 1, 42, 77);  // no screen shows it: never copied
  std::copy_n("GO", 2, MissionLine(set, 1, 4).begin());
  AddSet("camp.chl", set);
  EXPECT_EQ(Run({"copy", "camp.chl", "--from", "1", "--to", "2,4", "options", "weapons",
                 "texts"}),
            0)
      << err;
  // The parts were named as options, weapons, texts, but the lines come in the campaign's order,
  // texts first, mission by mission.
  EXPECT_EQ(out,
            "mission 2: Mission Text...... 4 : \"\" -> \"GO\"\n"
            "mission 2: Points................1 : 1000 -> 2000\n"
            "mission 2: Unknown [0-8].........J : 8 -> 3\n"
            "mission 2: Bazooka......... 1 : 5 -> On\n"
            "mission 4: Mission Text...... 4 : \"\" -> \"GO\"\n"
            "mission 4: Points................1 : 1500 -> 2000\n"
            "mission 4: Unknown [0-8].........J : 5 -> 3\n"
            "mission 4: Bazooka......... 1 : 5 -> On\n");
  // Starts from the altered set and not the default, so the 77 in slot 42 is expected in mission 1
  // alone and would be noticed if it were copied to 2 or 4.
  ChallengeSet expected = set;
  for (int m : {2, 4}) {
    SetSlot(expected, m, 49, 2000);
    SetSlot(expected, m, 15, 3);  // slot 15 differs from mission to mission by default
    SetSlot(expected, m, 31, -1);
    std::copy_n("GO", 2, MissionLine(expected, m, 4).begin());
  }
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(expected));
}

TEST_F(ToolboxTest, ADashIsStandardInputOrOutput) {
  const ByteVector campaign = BytesOf(DefaultSet());
  in.bytes = campaign;
  EXPECT_EQ(Run({"export", "-"}), 0) << err;
  // Used twice: whole for the import below, and cut short further down for the parse error.
  const std::string json = out;
  in.bytes.assign(json.begin(), json.end());
  EXPECT_EQ(Run({"import", "-", "-"}), 0) << err;
  EXPECT_EQ(ByteVector(out.begin(), out.end()), campaign);
  EXPECT_EQ(Run({"new", "-"}), 0);
  EXPECT_EQ(ByteVector(out.begin(), out.end()), campaign);

  // set as a filter: the campaign on standard output, the changes on standard error.
  in.bytes = campaign;
  // With the campaign itself on standard output, a change line there would corrupt it, so the
  // lines go to standard error while the status stays 0.
  EXPECT_EQ(Run({"set", "-", "--mission", "1", "Points=1000"}), 0);
  ChallengeSet expected = DefaultSet();
  SetSlot(expected, 1, 49, 1000);
  EXPECT_EQ(ByteVector(out.begin(), out.end()), BytesOf(expected));
  EXPECT_EQ(err, "mission 1: Points................1 : 750 -> 1000\n");
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{});

  AddSet("camp.chl", DefaultSet());
  in.bytes = BytesOf(expected);
  EXPECT_EQ(Run({"diff", "camp.chl", "-"}), 2);
  EXPECT_EQ(out, "mission 1: Points................1 : 750 -> 1000\n");
  // Reset so that the count below belongs to the next run alone. The first "-" uses up the input
  // and the second is refused without another read.
  in.reads = 0;
  EXPECT_EQ(Run({"diff", "-", "-"}), 1);
  EXPECT_EQ(err, "quibchl: standard input can be read only once: give '-' for one file only\n");
  EXPECT_EQ(in.reads, 1);

  // The last 100 characters are missing, so the JSON ends in the middle. Only the start of the
  // message is compared, as the position and wording after it come from the parser.
  in.bytes.assign(json.begin(), json.end() - 100);
  EXPECT_EQ(Run({"import", "-", "new.chl"}), 1);
  EXPECT_EQ(err.rfind("quibchl: standard input: not JSON: parse error at line ", 0), 0u) << err;
  in.bytes = ByteVector(100, 0);
  EXPECT_EQ(Run({"show", "-"}), 1);
  EXPECT_EQ(err, "quibchl: standard input is not a challenge file: it holds 100 bytes, not 15105\n");
  // 16 MiB is the most read, as from a file; one byte more is refused, never kept whole.
  in.bytes = ByteVector((16u << 20) + 1, 0);
  EXPECT_EQ(Run({"extract", "-", "new.chl"}), 1);
  EXPECT_EQ(err, "quibchl: standard input holds more than 16777216 bytes, more than a campaign or "
                 "a game executable\n");
  // Exactly at the limit: the input is now accepted as read, and the refusal comes from extract's
  // own size check instead.
  in.bytes.pop_back();
  EXPECT_EQ(Run({"extract", "-", "new.chl"}), 1);
  EXPECT_EQ(err, "quibchl: standard input is not the game executable: it holds 16777216 bytes, "
                 "not 491805\n");
  // The read fails now, and the exit status is the system's error number itself, not 1.
  in.error = EIO;
  EXPECT_EQ(Run({"export", "-"}), EIO);
  EXPECT_EQ(
      err, OnThisSystem("quibchl: cannot read the standard input: Input/output error (error 5)\n"));
  EXPECT_FALSE(fs.Exists("new.chl"));

  // With no standard input at all, as RunToolbox without one runs.
  std::string no_out, no_err;
  // Called directly because Run always passes in. The local strings keep this result apart from
  // the fixture's.
  EXPECT_EQ(ExitStatus(RunToolbox(fs, {"show", "-"}, &no_out, &no_err)), 1);
  EXPECT_EQ(no_err, "quibchl: standard input can be read only once: give '-' for one file only\n");
}

// A file a command reads that is standard output too (`1<>camp.chl`, `>>camp.chl`) is refused
// before anything is read or written, as a named output that is an input is: the page, the
// listing or the lines would land on the file read. The game and its backup too, found or named.
TEST_F(ToolboxTest, AFileToReadThatIsStandardOutputIsRefused) {
  ChallengeSet old = DefaultSet();
  // Differs from the default campaign in one slot (1000 against 750), which gives the diff near
  // the end of the test its single line.
  SetSlot(old, 1, 49, 1000);
  AddSet("camp.chl", DefaultSet());
  AddSet("old.chl", old);
  fs.AddFile("camp.json", ByteVector{'{', '}'});
  const ByteVector game = InstalledBytes(RandomBytes(kGameExecutableSize, 3), BytesOf(old));
  fs.AddFile("qbst.exe", game);
  // The same bytes as the game, so install and restore find a backup to read and can be refused
  // for it.
  fs.AddFile("qbst.exe.original", game);
  fs.AddFile("log.txt", {});
  // The output is not always a file named in the arguments: install and restore find qbst.exe and
  // its backup themselves, and report reads the one given to --against. An output file named as
  // well, as page.html is, does not lift the refusal.
  const struct {
    std::vector<std::string> args;
    const char* output;  // the file standard output is
  } cases[] = {
      {{"report", "camp.chl", "-"}, "camp.chl"},
      {{"report", "camp.chl"}, "camp.chl"},
      {{"report", "--against", "old.chl", "camp.chl"}, "old.chl"},
      {{"report", "camp.chl", "page.html"}, "camp.chl"},
      {{"show", "camp.chl"}, "camp.chl"},
      {{"export", "camp.chl"}, "camp.chl"},
      {{"diff", "old.chl", "camp.chl"}, "camp.chl"},
      {{"check", "camp.chl"}, "camp.chl"},
      {{"check", "camp.chl", "qbst.exe"}, "qbst.exe"},
      {{"set", "camp.chl", "--all", "Points=1000"}, "camp.chl"},
      {{"copy", "camp.chl", "--from", "1", "--to", "2", "options"}, "camp.chl"},
      {{"import", "camp.json", "-"}, "camp.json"},
      {{"extract", "qbst.exe", "-"}, "qbst.exe"},
      {{"install", "camp.chl"}, "camp.chl"},
      {{"install", "camp.chl"}, "qbst.exe"},
      {{"install", "camp.chl", "qbst.exe"}, "qbst.exe.original"},
      {{"restore"}, "qbst.exe"},
      {{"restore", "qbst.exe"}, "qbst.exe.original"},
  };
  // Taken once before the loop. Each refused run must leave every file as it was, so one snapshot
  // serves all the cases.
  const auto files = Files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + " into " + c.output);
    FileInfo output;
    // Stat supplies the identity of the file, which stands for what a shell's redirection would
    // have opened.
    ASSERT_TRUE(fs.Stat(c.output, &output).ok());
    EXPECT_EQ(RunInto(output, c.args), 1);
    EXPECT_EQ(err, "quibchl: standard output is the same file as the input " + Quoted(c.output) +
                       "; nothing was written\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Files(), files);
  }
  // Standard output another file, or no file on the disk (a terminal, a pipe): the run goes on.
  FileInfo log;
  ASSERT_TRUE(fs.Stat("log.txt", &log).ok());
  EXPECT_EQ(RunInto(log, {"diff", "old.chl", "camp.chl"}), 2);
  EXPECT_EQ(out, "mission 1: Points................1 : 1000 -> 750\n");
  FileInfo terminal;
  ASSERT_TRUE(fs.Stat("camp.chl", &terminal).ok());
  // Device and inode are still those of camp.chl, so it is this flag alone that lets the run go
  // on.
  terminal.is_regular = false;
  EXPECT_EQ(RunInto(terminal, {"show", "camp.chl", "--mission", "1"}), 0) << err;
  // The same inode on another device is another file; where the device is not known (0), the
  // inode alone tells it.
  FileInfo elsewhere;
  ASSERT_TRUE(fs.Stat("camp.chl", &elsewhere).ok());
  // Same inode with another device: inode numbers are unique only within a device, so this must
  // not count as the same file.
  elsewhere.device += 1;
  EXPECT_EQ(RunInto(elsewhere, {"show", "camp.chl", "--mission", "1"}), 0) << err;
  // The inode still matches and 0 means that the device is not known, so the comparison falls back
  // on the inode and refuses.
  elsewhere.device = 0;
  EXPECT_EQ(RunInto(elsewhere, {"show", "camp.chl", "--mission", "1"}), 1);
  EXPECT_EQ(err, "quibchl: standard output is the same file as the input " + Quoted("camp.chl") +
                 "; nothing was written\n");
}

// A FIFO or a device has no whole to read: it is named for what it is, whichever command reads
// it, before any read.
TEST_F(ToolboxTest, AFileToReadThatIsNoRegularFileIsNamedSo) {
  fs.AddFile("fifo.chl", {});
  // Marks the entry as something other than a regular file. It exists and is empty, so the
  // expected message must come from its kind and not from a size check.
  fs.At("fifo.chl").special = true;
  fs.AddFile("fifo.exe", {});
  fs.At("fifo.exe").special = true;
  AddSet("camp.chl", DefaultSet());
  // In the install case "x" does not exist either, yet the message names fifo.chl: the campaign is
  // judged before the game.
  const struct {
    std::vector<std::string> args;
    const char* name;  // the one that is no regular file
  } cases[] = {
      {{"show", "fifo.chl"}, "fifo.chl"},
      {{"check", "fifo.chl"}, "fifo.chl"},
      {{"report", "fifo.chl", "-"}, "fifo.chl"},
      {{"diff", "camp.chl", "fifo.chl"}, "fifo.chl"},
      {{"install", "fifo.chl", "x"}, "fifo.chl"},
      {{"import", "fifo.chl", "out.chl"}, "fifo.chl"},
      {{"extract", "fifo.exe", "out.chl"}, "fifo.exe"},
      {{"check", "camp.chl", "fifo.exe"}, "fifo.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.name);
    fs.log.clear();
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_EQ(err, "quibchl: " + Quoted(c.name) + " is not a regular file\n");
    // The right message alone would not show that the file was left unread, and on a real FIFO a
    // read could block; so the log is searched for a read of that name.
    for (const std::string& line : fs.log) {
      EXPECT_FALSE(line.starts_with("read " + std::string(c.name))) << line;
    }
  }
  EXPECT_FALSE(fs.Exists("out.chl"));
}

// A value option given twice is a usage error, whichever form each takes and even with the
// same value: the last one never silently wins, and nothing is read or written.
TEST_F(ToolboxTest, AValueOptionGivenTwiceIsAUsageError) {
  AddSet("camp.chl", DefaultSet());
  const std::string set_usage =
      "quibchl: usage: quibchl set FILE [--mission N | --all] [--force] NAME=VALUE...\n"
      "quibchl: Try 'quibchl set --help'.\n";
  const std::string copy_usage =
      "quibchl: usage: quibchl copy FILE [--force] --from M --to LIST PART...\n"
      "quibchl: Try 'quibchl copy --help'.\n";
  const std::string show_usage =
      "quibchl: usage: quibchl show [--mission N] FILE\n"
      "quibchl: Try 'quibchl show --help'.\n";
  // Mixes "--mission N" with "--mission=N", equal with different values, and puts other arguments
  // between the two. Each pair must give the same error, so detection cannot depend on the form,
  // the value or the position.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"set", "camp.chl", "--mission", "2", "--mission", "3", "Points=1000"},
       "quibchl: --mission is given more than once\n" + set_usage},
      {{"set", "camp.chl", "--mission=2", "--mission", "2", "Points=1000"},
       "quibchl: --mission is given more than once\n" + set_usage},
      {{"show", "--mission", "1", "camp.chl", "--mission=1"},
       "quibchl: --mission is given more than once\n" + show_usage},
      {{"copy", "camp.chl", "--from", "1", "--from=2", "--to", "3", "options"},
       "quibchl: --from is given more than once\n" + copy_usage},
      {{"copy", "camp.chl", "--from", "1", "--to", "2-5", "--to", "3", "options"},
       "quibchl: --to is given more than once\n" + copy_usage},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args[2];
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out, "");
    // The untouched bytes show that neither of the two values was applied.
    EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(DefaultSet()));
    EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
  }
  // Once each is still a run.
  EXPECT_EQ(Run({"copy", "camp.chl", "--from", "1", "--to", "2", "options"}), 0);
}

}  // namespace
}  // namespace quib
