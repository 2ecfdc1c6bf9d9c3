// quibchl install and restore on the in-memory file layer: the game recognised, the backup kept
// once, already installed, the dry run, restore byte for byte, and every bad input leaving
// every file as it was.
#include "toolbox/install_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/memory_standard_input.h"
#include "testing/system_errors.h"
#include "toolbox/toolbox.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector BytesOf(const ChallengeSet& set) {
  return ByteVector(set.bytes.begin(), set.bytes.end());
}


// Gives each test a folder holding qbst.exe with the default campaign in it and camp.chl with a
// changed one, and runs whole command lines through RunToolbox. The expected bytes are built from
// the same members the files were made from, so a test that changes a file on purpose must change
// its expectation too.
class InstallCommandTest : public ::testing::Test {
 protected:
  InstallCommandTest() {
    ChallengeSet set;
    FillDefaultChallengeSet(set);
    // Taken before the edits below, so original_ is the campaign inside the game and campaign_ the
    // edited one. What camp.chl changes is the difference between the two.
    original_ = BytesOf(set);
    // The game: its own bytes around a campaign with every terminator in place.
    game_ = InstalledBytes(Pattern(491805, static_cast<std::uint8_t>(3 + 1), 7), original_);
    // A campaign that changes mission 2's texts, mission 5's team and options, mission 9's
    // options and the congratulations screen.
    set.bytes[MissionLineOffset(2, 4)] = 'X';
    set.bytes[TeamFieldOffset(5, TeamField::Captain)] = 'Y';
    SetSlot(set, 5, 20, 77);
    SetSlot(set, 9, 1, 3);
    set.bytes[CongratsLineOffset(3)] = 'Z';
    campaign_ = BytesOf(set);
    fs_.AddFile("camp.chl", campaign_);
    fs_.AddFile("qbst.exe", game_);
  }

  // Empties both strings first, because the commands append to them; a test then compares the
  // lines of its latest run alone.
  int Run(std::vector<std::string> args) {
    out_.clear();
    err_.clear();
    return ExitStatus(RunToolbox(fs_, args, &out_, &err_));
  }

  // Picks the changing operations out of the file system's log. The log also holds what earlier
  // steps did, so tests clear it just before the run they want to judge.
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (const std::string& line : fs_.log) {
      if (line.starts_with("write ") || line.starts_with("create") ||
          line.starts_with("rename ") || line.starts_with("remove ")) {
        writes.push_back(line);
      }
    }
    return writes;
  }

  MemoryFileSystem fs_;
  ByteVector original_;
  ByteVector game_;
  ByteVector campaign_;
  std::string out_;
  std::string err_;
};

// One long sequence in which each step starts from what the last one left: install, the same
// install again, another campaign over it, a dry restore, a restore, and a restore with nothing to
// do. The steps cannot be reordered without changing the expected lines.
TEST_F(InstallCommandTest, InstallKeepsTheBackupOnceAndRestorePutsTheGameBack) {
  ASSERT_EQ(Run({"install", "camp.chl"}), 0) << err_;
  EXPECT_EQ(out_,
            "kept the game as it was in " + Quoted("qbst.exe.original") + "\n"
            "installed " + Quoted("camp.chl") + " into " + Quoted("qbst.exe") +
            ": missions 2,5,9 and the congratulations screen changed\n");
  EXPECT_EQ(err_, "");
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(game_, campaign_));
  EXPECT_EQ(fs_.Contents("qbst.exe.original"), game_);
  // The full list of paths shows that no undo record or other helper file outlives a successful
  // install.
  EXPECT_EQ(fs_.Paths(), (std::vector<std::string>{"camp.chl", "qbst.exe", "qbst.exe.original"}));

  // Already there: nothing written.
  fs_.log.clear();
  // Naming the game gives the same result as leaving it out, and since it already holds the
  // campaign the run must write nothing, not even the same bytes again.
  ASSERT_EQ(Run({"install", "camp.chl", "qbst.exe"}), 0);
  EXPECT_EQ(out_, Quoted("qbst.exe") + " already holds " + Quoted("camp.chl") +
                         "; nothing written\n");
  EXPECT_EQ(Writes(), std::vector<std::string>{});

  // Another campaign: the backup stays the game as it was before any install.
  ChallengeSet other;
  FillDefaultChallengeSet(other);
  // Changes one option in each of missions 1 to 3 and leaves the rest at the defaults, so this
  // campaign shares none of camp.chl's edits.
  for (int m = 1; m <= 3; ++m) SetSlot(other, m, 30, 1);
  fs_.AddFile("other.chl", BytesOf(other));
  ASSERT_EQ(Run({"install", "other.chl"}), 0) << err_;
  // The changes are counted from what the game holds now, which is camp.chl, and not from the
  // original. Missions 1 to 3 gain their own option, and 2, 5, 9 and the screen lose camp.chl's
  // edits, which together make 1-3,5,9 and the screen. No "kept" line comes first, as the backup
  // is already there.
  EXPECT_EQ(out_, "installed " + Quoted("other.chl") + " into " + Quoted("qbst.exe") +
                  ": missions 1-3,5,9 and the congratulations screen changed\n");
  EXPECT_EQ(fs_.Contents("qbst.exe.original"), game_);

  // Against the backup only the options of missions 1 to 3 differ, because installing other.chl
  // already undid all that camp.chl had changed.
  ASSERT_EQ(Run({"restore", "--dry-run"}), 0);
  EXPECT_EQ(out_,
            "would restore " + Quoted("qbst.exe") + " from " + Quoted("qbst.exe.original") + ":\n"
            "  texts: none\n  team: none\n  options: missions 1-3\n"
            "  congratulations screen: unchanged\nnothing written (--dry-run)\n");
  ASSERT_EQ(Run({"restore"}), 0) << err_;
  EXPECT_EQ(out_, "restored " + Quoted("qbst.exe") + " from " + Quoted("qbst.exe.original") +
                  ": missions 1-3 changed back\n");
  EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
  // Restoring copies from the backup and does not use it up, so the restore that follows still
  // finds it.
  EXPECT_EQ(fs_.Contents("qbst.exe.original"), game_);
  ASSERT_EQ(Run({"restore", "qbst.exe"}), 0);
  EXPECT_EQ(out_, Quoted("qbst.exe") + " already holds what " + Quoted("qbst.exe.original") +
                         " holds; nothing written\n");
}

// The dry run lists the changes part by part, where a real install gives one summary. Mission 5
// therefore appears twice here, under team and under options.
TEST_F(InstallCommandTest, ADryRunSaysWhatWouldChangeAndWritesNothing) {
  fs_.log.clear();
  ASSERT_EQ(Run({"install", "--dry-run", "camp.chl"}), 0) << err_;
  EXPECT_EQ(out_,
            "would install " + Quoted("camp.chl") + " into " + Quoted("qbst.exe") + ":\n"
            "  texts: mission 2\n  team: mission 5\n  options: missions 5,9\n"
            "  congratulations screen: changes\n"
            "would keep the game as it is now in " + Quoted("qbst.exe.original") + "\n"
            "nothing written (--dry-run)\n");
  // Checked on the log as well as on the bytes, since a write that put back the same bytes would
  // leave the contents equal.
  EXPECT_EQ(Writes(), std::vector<std::string>{});
  EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
}

// Three bytes that should be NUL are given letters, one in each kind of place named below, and the
// refusal must count exactly those 3. The same file then goes through with --force.
TEST_F(InstallCommandTest, TheGameIsRecognisedByItsTerminators) {
  ByteVector odd = game_;
  // Three places: mission 1's line 1, mission 25's password, the last congratulations line.
  odd[InstalledOffset(MissionLineOffset(1, 1) + 30)] = 'a';
  odd[InstalledOffset(MissionTextOffset(25) + 296)] = 'b';
  odd[InstalledOffset(CongratsLineOffset(10) + 32)] = 'c';
  fs_.AddFile("qbst.exe", odd);
  EXPECT_EQ(Run({"install", "camp.chl"}), 1);
  EXPECT_EQ(err_, "quibchl: " + Quoted("qbst.exe") + " does not look like the game: 3 of the 285 "
                  "places where a "
                  "campaign keeps a NUL hold something else; nothing written (--force installs "
                  "anyway)\n");
  EXPECT_EQ(fs_.Contents("qbst.exe"), odd);
  // The refusal comes before the backup is made, so a file that may not be the game gets no
  // .original beside it.
  EXPECT_FALSE(fs_.Exists("qbst.exe.original"));
  EXPECT_EQ(Run({"install", "--force", "camp.chl"}), 0) << err_;
  // The expectation is built over odd and not over game_, because everything outside the campaign
  // has to be left as it was found.
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(odd, campaign_));
  // The backup is the file as it was, with its three odd bytes, and not a repaired copy.
  EXPECT_EQ(fs_.Contents("qbst.exe.original"), odd);
}

TEST_F(InstallCommandTest, TheDefaultGameIsFoundWithoutRegardToCase) {
  // The in-memory file system tells names apart by case, so after this rename nothing is called
  // qbst.exe and the search has to match without case.
  ASSERT_TRUE(fs_.Rename("qbst.exe", "QBST.EXE").ok());
  ASSERT_EQ(Run({"install", "camp.chl"}), 0) << err_;
  EXPECT_EQ(fs_.Contents("QBST.EXE"), InstalledBytes(game_, campaign_));
  // The backup's name is made from the spelling that was found, not from the default name.
  EXPECT_EQ(fs_.Contents("QBST.EXE.original"), game_);
  EXPECT_NE(out_.find("into " + Quoted("QBST.EXE")), std::string::npos) << out_;
  // With two names that match, restore must not pick one: it lists both and leaves the choice to
  // the user.
  fs_.AddFile("Qbst.Exe", game_);
  EXPECT_EQ(Run({"restore"}), 1);
  EXPECT_EQ(err_, "quibchl: no qbst.exe in the current folder, and 2 names match it without "
                  "regard to case: QBST.EXE, Qbst.Exe; name the game executable\n");
}

// A campaign file is read as the editor opens it: its first 15105 bytes are the campaign.
TEST_F(InstallCommandTest, ALongerCampaignFileInstallsItsFirst15105Bytes) {
  // The campaign's 15105 bytes followed by 95 of 'z' make the 15200 in the message. If one of the
  // extra bytes were used, the game's contents below would differ.
  ByteVector longer = campaign_;
  longer.resize(campaign_.size() + 95, 'z');
  fs_.AddFile("long.chl", longer);
  ASSERT_EQ(Run({"install", "long.chl"}), 0) << err_;
  EXPECT_EQ(err_, "quibchl: " + Quoted("long.chl") + " holds 15200 bytes: the 95 past its first "
                  "15105 are ignored, as quibtask ignores them\n");
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(game_, campaign_));
  // The extra bytes are ignored when reading; the campaign file itself is not cut down.
  EXPECT_EQ(fs_.Contents("long.chl"), longer);
}

// - is standard input for the campaign, as for every command that reads one, and the lines
// name it so; the game is changed in place, which no stream can be, so - for it is refused
// before anything is read.
TEST_F(InstallCommandTest, ADashIsStandardInputForTheCampaignAndNeverTheGame) {
  const std::string never_the_game =
      "quibchl: the game executable cannot be standard input: install and restore change it "
      "in place; give a file named - as ./-\n";
  // One input serves every case, with its count of reads set back to 0 before each, so a case can
  // require that standard input was not touched at all.
  MemoryStandardInput in(campaign_);
  // At 10 bytes it could not pass as a campaign, so a command that took "-" for this file would
  // fail with a message about its size.
  fs_.AddFile("-", ByteVector(10, 1));  // a file named -, which no case here reads
  // The cases share one file system and their order counts. The dry run leaves the game alone, the
  // next case installs, and the last one finds that campaign already there.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    int reads;  // of standard input
  } cases[] = {
      {{"install", "-", "-"}, 1, "", never_the_game, 0},
      {{"install", "camp.chl", "-"}, 1, "", never_the_game, 0},
      {{"install", "--dry-run", "camp.chl", "-"}, 1, "", never_the_game, 0},
      {{"restore", "-"}, 1, "", never_the_game, 0},
      {{"install", "--dry-run", "-"}, 0,
       "would install standard input into " + Quoted("qbst.exe") + ":\n"
       "  texts: mission 2\n  team: mission 5\n  options: missions 5,9\n"
       "  congratulations screen: changes\n"
       "would keep the game as it is now in " + Quoted("qbst.exe.original") + "\n"
       "nothing written (--dry-run)\n",
       "", 1},
      {{"install", "-", "qbst.exe"}, 0,
       "kept the game as it was in " + Quoted("qbst.exe.original") + "\n"
       "installed standard input into " + Quoted("qbst.exe") +
       ": missions 2,5,9 and the congratulations screen changed\n",
       "", 1},
      {{"install", "-"}, 0, Quoted("qbst.exe") + " already holds standard input; nothing "
       "written\n", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const ByteVector game = fs_.Contents("qbst.exe");
    in.reads = 0;
    std::string out, err;
    // Calls RunToolbox directly because Run has no standard input to hand over.
    EXPECT_EQ(ExitStatus(RunToolbox(fs_, in, c.args, &out, &err)), c.status);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    // A campaign from standard input is read exactly once, since a stream cannot be read again.
    // The refused commands read it 0 times, which shows that the game's name is checked first.
    EXPECT_EQ(in.reads, c.reads);
    if (c.status != 0) {
      EXPECT_EQ(fs_.Contents("qbst.exe"), game);
    }
  }
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(game_, campaign_));

  // Standard input as the editor reads a file: its first 15105 bytes, the rest said.
  ASSERT_EQ(Run({"restore"}), 0) << err_;
  // Five bytes more than a campaign, 15110 in all, give the same note as a longer file does, with
  // "standard input" in place of the file's name.
  in.bytes.resize(campaign_.size() + 5, 'z');
  std::string out, err;
  EXPECT_EQ(ExitStatus(RunToolbox(fs_, in, {"install", "-"}, &out, &err)), 0);
  EXPECT_EQ(err, "quibchl: standard input holds 15110 bytes: the 5 past its first 15105 are "
                 "ignored, as quibtask ignores them\n");
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(game_, campaign_));
}

TEST_F(InstallCommandTest, BadInputLeavesEveryFileAsItWas) {
  ByteVector other_game = game_;
  // One changed bit is enough to make the backup that of another game, and the message must then
  // count 1 byte.
  other_game[100] ^= 1;  // outside the campaign
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string backup_kind;  // "": none; "short"; "other"; "same"
    std::string exe_kind;     // "game"; "short"
    std::string line;
  } cases[] = {
      {"a campaign of the wrong size", {"install", "short.chl"}, "", "game",
       Quoted("short.chl") + " is not a challenge file: it holds 10 bytes, not 15105"},
      {"a game of the wrong size", {"install", "camp.chl"}, "", "short",
       Quoted("qbst.exe") + " is not the game executable: it holds 100 bytes, not 491805"},
      {"a missing campaign", {"install", "nope.chl"}, "", "game", Quoted("nope.chl") +
       " not found"},
      {"no backup", {"restore"}, "", "game",
       "no backup of " + Quoted("qbst.exe") + ": " + Quoted("qbst.exe.original") +
       " is missing (quibchl install keeps one before its first change)"},
      {"a backup of the wrong size", {"restore"}, "short", "game",
       Quoted("qbst.exe.original") + " is no backup of the game: it holds 100 bytes, not 491805"},
      {"a backup of another game", {"restore"}, "other", "game",
       Quoted("qbst.exe.original") + " is no backup of " + Quoted("qbst.exe") +
       ": they differ in 1 byte outside the campaign; nothing written"},
      {"too many files", {"install", "camp.chl", "qbst.exe", "x"}, "", "game",
       "usage: quibchl install [--force] [--dry-run] CAMPAIGN [GAME.EXE]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty file system, so neither a planted backup nor a file left by
    // one case can affect the next.
    fs_ = MemoryFileSystem();
    fs_.AddFile("camp.chl", campaign_);
    fs_.AddFile("short.chl", ByteVector(10, 1));
    // The good executable already has camp.chl installed, so a restore would have something to put
    // back and an unwanted write would show in the bytes.
    const ByteVector exe = c.exe_kind == "game" ? InstalledBytes(game_, campaign_)
                                                : ByteVector(100, 2);
    fs_.AddFile("qbst.exe", exe);
    if (c.backup_kind == "short") fs_.AddFile("qbst.exe.original", ByteVector(100, 3));
    if (c.backup_kind == "other") fs_.AddFile("qbst.exe.original", other_game);
    const std::vector<std::string> paths = fs_.Paths();
    EXPECT_NE(Run(c.args), 0);
    // Only the first line is compared, since a usage error goes on with a line pointing to --help.
    EXPECT_EQ(err_.substr(0, err_.find('\n')), "quibchl: " + c.line);
    EXPECT_EQ(fs_.Contents("qbst.exe"), exe);
    // With the list of paths unchanged, the refused commands left no backup, undo record or output
    // file behind.
    EXPECT_EQ(fs_.Paths(), paths);
  }
}

// The game is read once whole to be checked, and looked at again before it is written. The fault
// hook changes the file at that second read, as another program could, and the install must notice
// and give up.
TEST_F(InstallCommandTest, AGameThatChangesBetweenTheCheckAndTheWriteIsLeftAlone) {
  // Between the whole read and the write another program changes a text of the game.
  int reads = 0;
  fs_.fault = [&](FileOp op, const std::string& path) {
    // The counter goes up only for reads of qbst.exe, because the tests before it short-circuit;
    // reads of camp.chl do not shift the moment of the change.
    if (op == FileOp::kRead && path == "qbst.exe" && ++reads == 2) {
      ByteVector changed = fs_.Contents("qbst.exe");
      changed[415688 + 5] ^= 1;
      fs_.AddFile("qbst.exe", changed);
      // game_ follows the change, so the check at the end asks that the other program's version is
      // still there and not the one the test began with.
      game_ = changed;
    }
    // Zero means no error: the hook is used here for its side effect and lets the read go on.
    return 0;
  };
  EXPECT_EQ(Run({"install", "camp.chl"}), 1);
  EXPECT_EQ(err_, "quibchl: " + Quoted("qbst.exe") + " changed while it was being checked; nothing "
                  "written\n");
  EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
  // Giving up must not leave an undo record, or the next command would take this for an
  // interrupted install.
  EXPECT_FALSE(fs_.Exists("qbst.exe.undo"));
}

TEST_F(InstallCommandTest, AnInterruptedInstallIsFinishedFirstAndSaidSo) {
  // quibpatch's record of an install stopped part way: put back before anything else.
  int writes = 0;
  // The first write to the game succeeds and every later one fails. That stops the install part
  // way and also defeats the attempt to put the old bytes back, which is why the undo record is
  // still there afterwards.
  fs_.fault = [&](FileOp op, const std::string& path) {
    return op == FileOp::kWrite && path == "qbst.exe" && ++writes >= 2 ? EIO : 0;
  };
  EXPECT_NE(Run({"install", "camp.chl"}), 0);
  ASSERT_TRUE(fs_.Exists("qbst.exe.undo"));
  // The disk works again from here on, so the restore can carry out what the record asks for.
  fs_.fault = nullptr;
  ASSERT_EQ(Run({"restore"}), 0) << err_;
  // Two things happen in this one run. The record is used first and puts the old campaign back,
  // with a note on *err; the restore proper then finds the game equal to its backup and has
  // nothing to write.
  EXPECT_EQ(err_, "quibchl: an install into " + Quoted("qbst.exe") +
                  " was interrupted part way: put back the "
                  "campaign it held before, from its undo record " + Quoted("qbst.exe.undo") +
                  "\n");
  EXPECT_EQ(out_, Quoted("qbst.exe") + " already holds what " + Quoted("qbst.exe.original") +
                         " holds; nothing written\n");
  EXPECT_FALSE(fs_.Exists("qbst.exe.undo"));
  EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
}

// A backup that is the game itself (here a symbolic link to it) is refused by install and
// restore, dry runs too, with nothing written.
TEST_F(InstallCommandTest, ABackupThatIsTheGameItselfIsRefused) {
  // Reading the link gives the game's own bytes, so a comparison of contents would take it for a
  // perfect backup. It would change along with the game, though, and could not bring anything
  // back.
  fs_.AddLink("qbst.exe.original", "qbst.exe");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"install", "camp.chl"}, {"install", "--dry-run", "camp.chl"},
        {"restore"}, {"restore", "--dry-run"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    fs_.log.clear();
    EXPECT_EQ(Run(args), 1);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "quibchl: " + Quoted("qbst.exe.original") + " is the same file as " +
                    Quoted("qbst.exe") + " (a hard link "
                    "or a symbolic link to it), not a backup of it; nothing written; put a copy "
                    "of the game as it was there, or remove it\n");
    // The log was cleared just before the run, so this covers the dry and the real commands alike.
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
  }
}

// A backup name taken by what cannot be the game as it was keeps nothing: installing then
// would leave no backup at all, so nothing is written.
TEST_F(InstallCommandTest, ABackupNameTakenByNoCopyOfAGameIsRefused) {
  // Three ways for the backup's name to be taken by something of no use as a backup. The link that
  // leads nowhere is the subtle one: opening it reports a missing file, yet the name is not free.
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> plant;
  } cases[] = {
      {"a link that leads nowhere",
       [](MemoryFileSystem& fs) { fs.AddLink("qbst.exe.original", "gone.exe"); }},
      {"a folder", [](MemoryFileSystem& fs) { fs.AddFolder("qbst.exe.original"); }},
      {"a file of another size",
       [](MemoryFileSystem& fs) { fs.AddFile("qbst.exe.original", ByteVector(10, 1)); }},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"install", "camp.chl"}, {"install", "--dry-run", "camp.chl"}}) {
      SCOPED_TRACE(std::string(c.what) + ": " + args.back());
      fs_ = MemoryFileSystem();
      fs_.AddFile("camp.chl", campaign_);
      fs_.AddFile("qbst.exe", game_);
      c.plant(fs_);
      // Planting the obstacle may itself be logged, so the log is emptied after it and before the
      // run.
      fs_.log.clear();
      EXPECT_EQ(Run(args), 1);
      EXPECT_EQ(out_, "");
      // The dry run is refused with the same words as the real install, so it never promises an
      // install that would then be turned down.
      EXPECT_EQ(err_, "quibchl: " + Quoted("qbst.exe.original") +
                      " is there but holds no copy of a game (491805 "
                      "bytes in a file), so no backup would be kept; nothing written; remove it, "
                      "or put a copy of the game as it was there\n");
      EXPECT_EQ(Writes(), std::vector<std::string>{});
      EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
    }
  }
}

// extract refuses a game with a pending record unless told --as-is; check counts it.
TEST_F(InstallCommandTest, ExtractAndCheckTellOfAPendingRecord) {
  // The first region written, the second and the put-back failing: the record stays.
  int writes = 0;
  // Counts writes to the game alone; those to the backup and to the undo record go through, so the
  // run gets as far as changing the game.
  fs_.fault = [&writes](FileOp op, const std::string& path) {
    return op == FileOp::kWrite && path == "qbst.exe" && ++writes >= 2 ? EIO : 0;
  };
  (void)Run({"install", "camp.chl"});
  ASSERT_TRUE(fs_.Exists("qbst.exe.undo"));
  // The three commands below must describe the record in the same words, so the sentence is built
  // once.
  const std::string pending =
      "an install into " + Quoted("qbst.exe") + " was interrupted part way: it holds a mix of two "
      "campaigns; "
      "the next install or restore puts back the one it held before, from its undo record " +
      Quoted("qbst.exe.undo");
  // What the game holds now is partly one campaign and partly the other, so extract writes no file
  // unless --as-is asks for the mix.
  EXPECT_EQ(Run({"extract", "qbst.exe", "out.chl"}), 1);
  EXPECT_EQ(err_, "quibchl: " + pending + "; nothing written (--as-is extracts the campaign it "
                  "holds as it stands)\n");
  EXPECT_FALSE(fs_.Exists("out.chl"));
  EXPECT_EQ(Run({"extract", "--as-is", "qbst.exe", "out.chl"}), 0);
  // With --as-is the same sentence is still given, now as a note beside a successful run.
  EXPECT_EQ(err_, "quibchl: " + pending + "\n");
  // check puts the sentence among its findings on *out and shows it in its exit status, 2 here.
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 2);
  EXPECT_NE(out_.find(Quoted("qbst.exe") + ": " + pending + "\n"), std::string::npos) << out_;
  // A dry run says the same of it, and writes nothing.
  fs_.fault = nullptr;
  fs_.log.clear();
  // The dry run reports the record and leaves it for the next real install or restore to act on,
  // which the empty list of writes confirms.
  EXPECT_EQ(Run({"install", "--dry-run", "camp.chl"}), 0) << err_;
  EXPECT_EQ(err_.substr(0, err_.find('\n') + 1), "quibchl: " + pending + "\n");
  EXPECT_EQ(Writes(), std::vector<std::string>{});
}

// quibchl status: what the game holds, its backup, an interrupted install, one line each, and
// an exit status per finding that no file error gives; nothing written.
TEST_F(InstallCommandTest, StatusTellsWhatTheGameHoldsOneLineEach) {
  const std::string game = Quoted("qbst.exe") + ": ";
  const std::string backup = Quoted("qbst.exe.original");
  const std::string no_record =
      game + "no install into it was interrupted: no undo record " + Quoted("qbst.exe.undo") + "\n";
  const std::string kept = game + "its backup " + backup +
                           " is this game as it was: every byte outside the campaign is the same\n";
  const std::string cannot_tell = game + "the game holds a campaign; with no backup of this "
                                         "game, whether it is the game's own cannot be told\n";
  const std::string as_backup =
      "the one its backup " + backup + " holds (nothing installed, or put back since)";
  // Differs from the game in one byte that no campaign covers, so as a backup it belongs to
  // another game even though its campaign is the same. The game then counts as having no backup,
  // and the status is 202.
  ByteVector other_build = game_;
  other_build[100] ^= 1;  // outside the campaign
  const struct {
    const char* what;
    // Runs after the usual two files are in place, so a case plants only what it needs beyond them
    // or replaces qbst.exe.
    std::function<void(MemoryFileSystem&)> setup;
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {"untouched, no backup", [](MemoryFileSystem&) {}, {"status"}, 202,
       cannot_tell + game + "no backup: " + backup +
           " is missing (quibchl install keeps one before its first change)\n" + no_record},
      {"untouched, asked about its own campaign",
       [&](MemoryFileSystem& fs) { fs.AddFile("own.chl", original_); },
       {"status", "--campaign", "own.chl"}, 0,
       game + "the game holds " + Quoted("own.chl") + "\n" + game + "no backup: " + backup +
           " is missing (quibchl install keeps one before its first change)\n" + no_record},
      {"its backup's campaign: nothing installed, or put back",
       [&](MemoryFileSystem& fs) { fs.AddFile("qbst.exe.original", game_); }, {"status"}, 200,
       game + "the game holds the campaign its backup " + backup +
           " holds (nothing installed, or put back since)\n" + kept + no_record},
      {"its backup's campaign, asked about another",
       [&](MemoryFileSystem& fs) { fs.AddFile("qbst.exe.original", game_); },
       {"status", "--campaign=camp.chl"}, 200,
       game + "the game holds another campaign than " + Quoted("camp.chl") +
           ": 3 regions differ; it is " + as_backup + "\n" + kept + no_record},
      {"the campaign asked about, installed",
       [&](MemoryFileSystem& fs) {
         fs.AddFile("qbst.exe", InstalledBytes(game_, campaign_));
         fs.AddFile("qbst.exe.original", game_);
       },
       {"status", "--campaign", "camp.chl", "qbst.exe"}, 0,
       game + "the game holds " + Quoted("camp.chl") + "\n" + kept + no_record},
      {"a campaign installed since the backup, none asked about",
       [&](MemoryFileSystem& fs) {
         fs.AddFile("qbst.exe", InstalledBytes(game_, campaign_));
         fs.AddFile("qbst.exe.original", game_);
       },
       {"status"}, 201,
       game + "the game holds another campaign than its backup " + backup + ", installed since\n" +
           kept + no_record},
      {"another campaign than the one asked about, installed since the backup",
       [&](MemoryFileSystem& fs) {
         ByteVector one_change = original_;
         // The game shares this one edit with camp.chl and lacks its other edits. One of the three
         // regions is therefore equal and the line must say 2 differ, where the untouched game
         // gives 3.
         one_change[CongratsLineOffset(3)] = 'Z';  // as camp.chl has it
         fs.AddFile("qbst.exe", InstalledBytes(game_, one_change));
         fs.AddFile("qbst.exe.original", game_);
       },
       {"status", "--campaign", "camp.chl"}, 201,
       game + "the game holds another campaign than " + Quoted("camp.chl") +
           ": 2 regions differ\n" + kept + no_record},
      {"a backup of another build",
       [&](MemoryFileSystem& fs) { fs.AddFile("qbst.exe.original", other_build); }, {"status"},
       202,
       cannot_tell + game + backup + " is no backup of " + Quoted("qbst.exe") +
           ": they differ in 1 byte outside the campaign\n" + no_record},
      {"a folder at the backup's name",
       [](MemoryFileSystem& fs) { fs.AddFolder("qbst.exe.original"); }, {"status"}, 202,
       cannot_tell + game + backup +
           " is there but holds no copy of a game (491805 bytes in a file)\n" + no_record},
      {"a backup that is the game itself",
       [](MemoryFileSystem& fs) { fs.AddLink("qbst.exe.original", "qbst.exe"); }, {"status"},
       202,
       cannot_tell + game + backup + " is the same file as " + Quoted("qbst.exe") +
           " (a hard link or a symbolic link to it), not a backup of it\n" + no_record},
      {"something in the way of the undo record, the game holding the campaign asked about",
       [&](MemoryFileSystem& fs) {
         fs.AddFile("qbst.exe.original", game_);
         // A single byte cannot be an undo record, but anything at that name counts. The game
         // holds the campaign asked about, which alone would give 0, and the status is still 203.
         fs.AddFile("qbst.exe.undo", {'x'});
         fs.AddFile("own.chl", original_);
       },
       {"status", "--campaign", "own.chl"}, 203,
       game + "the game holds " + Quoted("own.chl") + "\n" + kept + game +
           Quoted("qbst.exe.undo") + " is in the way: it is no undo record of an install into " +
           Quoted("qbst.exe") + "; move it away; the next install or restore refuses it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs_ = MemoryFileSystem();
    fs_.AddFile("camp.chl", campaign_);
    fs_.AddFile("qbst.exe", game_);
    c.setup(fs_);
    fs_.log.clear();
    EXPECT_EQ(Run(c.args), c.status) << err_;
    EXPECT_EQ(out_, c.out);
    // Even a bad finding is an answer and not an error, so it goes to *out and *err stays empty.
    EXPECT_EQ(err_, "");
    // status must be free to run at any time, so it may not write even where an install would keep
    // a backup or clear up a record.
    EXPECT_EQ(Writes(), std::vector<std::string>{});
  }
}

// What status cannot tell is said as every command says it, with the usual statuses.
TEST_F(InstallCommandTest, StatusOfAGameOrCampaignItCannotReadSaysWhy) {
  const struct {
    std::function<void(MemoryFileSystem&)> setup;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {[](MemoryFileSystem& fs) { (void)fs.Remove("qbst.exe"); }, {"status"}, 1,
       "quibchl: no qbst.exe in the current folder; name the game executable or run in the "
       "game's folder\n"},
      {[](MemoryFileSystem& fs) {
         (void)fs.Remove("qbst.exe");
         // Both files have the size of the game, so the refusal can only come from there being two
         // names that match.
         fs.AddFile("QBST.EXE", ByteVector(491805, 0));
         fs.AddFile("Qbst.Exe", ByteVector(491805, 0));
       },
       {"status"}, 1,
       "quibchl: no qbst.exe in the current folder, and 2 names match it without regard to "
       "case: QBST.EXE, Qbst.Exe; name the game executable\n"},
      {[](MemoryFileSystem&) {}, {"status", "game.exe"}, 1,
       "quibchl: " + Quoted("game.exe") + " not found\n"},
      {[](MemoryFileSystem& fs) { fs.AddFile("qbst.exe", ByteVector(10, 0)); }, {"status"}, 1,
       "quibchl: " + Quoted("qbst.exe") +
           " is not the game executable: it holds 10 bytes, not 491805\n"},
      {[](MemoryFileSystem&) {}, {"status", "--campaign", "gone.chl"}, 1,
       "quibchl: " + Quoted("gone.chl") + " not found\n"},
      {[](MemoryFileSystem& fs) { fs.AddFile("short.chl", ByteVector(100, 0)); },
       {"status", "--campaign", "short.chl"}, 1,
       "quibchl: " + Quoted("short.chl") +
           " is not a challenge file: it holds 100 bytes, not 15105\n"},
      {[](MemoryFileSystem&) {}, {"status", "--campaign"}, 1,
       "quibchl: --campaign needs a file\nquibchl: usage: quibchl status [--campaign CAMPAIGN] "
       "[GAME.EXE]\nquibchl: Try 'quibchl status --help'.\n"},
      {[](MemoryFileSystem&) {}, {"status", "a.exe", "b.exe"}, 1,
       "quibchl: usage: quibchl status [--campaign CAMPAIGN] [GAME.EXE]\nquibchl: Try 'quibchl "
       "status --help'.\n"},
      {[](MemoryFileSystem& fs) {
         // The hook belongs to the file system of this case and goes when the next case puts a new
         // one in its place.
         fs.fault = [](FileOp op, const std::string& path) {
           return op == FileOp::kRead && path == "qbst.exe.original" ? EIO : 0;
         };
         // A backup of the right size, so that it is not set aside as no copy of a game and its
         // contents have to be read, which is where the error waits.
         fs.AddFile("qbst.exe.original", ByteVector(491805, 0));
       },
       {"status"}, EIO,
       "quibchl: cannot read " + Quoted("qbst.exe.original") + ": " + ErrnoText(EIO) + " (error " +
           std::to_string(EIO) + ")\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs_ = MemoryFileSystem();
    fs_.AddFile("camp.chl", campaign_);
    fs_.AddFile("qbst.exe", game_);
    c.setup(fs_);
    EXPECT_EQ(Run(c.args), c.status);
    // Nothing may be printed before the whole finding is in: in the last case the game itself can
    // be read and only the backup fails, yet no line about the game appears.
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, c.err);
  }

  // A longer campaign is read as the editor reads it, and says so.
  fs_ = MemoryFileSystem();
  ByteVector longer = campaign_;
  // Brings the file to 15200 bytes, 95 more than a campaign holds. The comparison must leave them
  // out, or the game could not count as holding it.
  longer.resize(15200, 'x');
  fs_.AddFile("long.chl", longer);
  fs_.AddFile("qbst.exe", InstalledBytes(game_, campaign_));
  EXPECT_EQ(Run({"status", "--campaign", "long.chl"}), 0);
  // The first line is enough, as the cases above already cover the lines on the backup and the
  // undo record.
  EXPECT_EQ(out_.substr(0, out_.find('\n')),
            Quoted("qbst.exe") + ": the game holds " + Quoted("long.chl"));
  EXPECT_EQ(err_, "quibchl: " + Quoted("long.chl") +
                      " holds 15200 bytes: the 95 past its first 15105 are ignored, as quibtask "
                      "ignores them\n");
}

}  // namespace
}  // namespace quib
