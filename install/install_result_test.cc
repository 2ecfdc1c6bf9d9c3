// What the one call of an install or a restore finds and does, on the in-memory file layer:
// each stop with the finding it goes with and its line, the dry run, the backup, a game that
// holds the campaign already, and the hooks of a caller, run where install.h says.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "challenge/default_set.h"
#include "install/install.h"
#include "install/installed_campaign.h"
#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;


// The set's bytes stay in the campaign's own order, which is not the order of the regions in the
// executable; InstalledBytes does that mapping.
ByteVector BytesOf(const ChallengeSet& set) {
  return ByteVector(set.bytes.begin(), set.bytes.end());
}

// Picks out of the log the operations that change the file system, by the start of each line;
// opens, reads, locks and flushes are passed over. It covers everything logged since the log was
// last cleared, so a test that makes several runs clears the log before the one it judges.
std::vector<std::string> Writes(const MemoryFileSystem& fs) {
  std::vector<std::string> writes;
  for (const std::string& line : fs.log) {
    if (line.starts_with("write ") || line.starts_with("create") || line.starts_with("rename ") ||
        line.starts_with("remove ")) {
      writes.push_back(line);
    }
  }
  return writes;
}

// Each test starts with a game that holds held_ and a campaign_ that differs from it in one slot,
// so an install of campaign_ has something to write and one of held_ has nothing.
class InstallResultTest : public ::testing::Test {
 protected:
  InstallResultTest() {
    FillDefaultChallengeSet(held_);
    // held_ must be filled before this line, because its bytes are laid over the three regions of
    // the pattern. That gives a game with a real campaign in it, NUL terminators included, which
    // the recognise case below relies on.
    game_ = InstalledBytes(Pattern(491805, 3, 13), BytesOf(held_));
    campaign_ = held_;
    SetSlot(campaign_, 4, 49, 2000);
    fs_.AddFile("qbst.exe", game_);
  }

  // The options of an install of campaign_ with notes gathered in notes_.
  InstallOptions Options() {
    // game stays empty, so the runs look for qbst.exe in the current folder. The note callback
    // holds this and adds to the one notes_ list, so notes of successive runs pile up there.
    InstallOptions options;
    options.program = "test";
    options.note = [this](const std::string& line) { notes_.push_back(line); };
    options.campaign = campaign_;
    return options;
  }

  MemoryFileSystem fs_;
  ChallengeSet held_;
  ChallengeSet campaign_;
  ByteVector game_;
  std::vector<std::string> notes_;
  // Handed to run after run without being reset here: a check for false after an earlier true, as
  // with backup_kept, holds only if the call sets its findings afresh.
  InstallResult result_;
};

// Each stop of an install, with the finding that goes with it and its line; nothing written.
TEST_F(InstallResultTest, EachStopSaysWhatWasFound) {
  // Each case changes the file system or the options in setup, and found then checks the field of
  // InstallResult that belongs to its stop.
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&, InstallOptions&)> setup;
    InstallStop stop;
    std::string line;
    std::function<void(const InstallResult&)> found;
  } cases[] = {
      {"no game", [](MemoryFileSystem& fs, InstallOptions&) { (void)fs.Remove("qbst.exe"); },
       InstallStop::kNoGame, "no qbst.exe in the current folder",
       [](const InstallResult& r) {
         EXPECT_EQ(r.game, "");
         EXPECT_TRUE(r.matches.empty());
       }},
      {"two names that match it",
       [](MemoryFileSystem& fs, InstallOptions&) {
         // The exact name has to go, since an entry called qbst.exe wins over other spellings.
         // With Qbst.exe and QBST.EXE both matching, neither is chosen; they are listed in byte
         // order, where 'B' comes before 'b'.
         ASSERT_TRUE(fs.Rename("qbst.exe", "Qbst.exe").ok());
         fs.AddFile("QBST.EXE", ByteVector(491805, 0));
       },
       InstallStop::kNoGame, "no qbst.exe in the current folder",
       [](const InstallResult& r) {
         EXPECT_EQ(r.matches, (std::vector<std::string>{"QBST.EXE", "Qbst.exe"}));
       }},
      {"a named game that is not there",
       [](MemoryFileSystem&, InstallOptions& o) { o.game = "sub.exe"; }, InstallStop::kNoGame,
       Quoted("sub.exe") + " not "
       "found", [](const InstallResult& r) { EXPECT_EQ(r.game, "sub.exe"); }},
      {"a game of another size",
       [](MemoryFileSystem& fs, InstallOptions&) { fs.AddFile("qbst.exe", ByteVector(100, 1)); },
       InstallStop::kGameSize,
       Quoted("qbst.exe") + " is not the game executable: it holds 100 bytes, not 491805",
       [](const InstallResult& r) { EXPECT_EQ(r.game_size, 100u); }},
      {"a dry run of a game of another size",
       [](MemoryFileSystem& fs, InstallOptions& o) {
         // One byte too many, 491806 against 491805: the size must match exactly, and a dry run
         // checks it as well.
         fs.AddFile("qbst.exe", ByteVector(491806, 1));
         o.dry_run = true;
       },
       InstallStop::kGameSize,
       Quoted("qbst.exe") + " is not the game executable: it holds 491806 bytes, not 491805",
       [](const InstallResult& r) { EXPECT_EQ(r.game_size, 491806u); }},
      {"no game by its terminators",
       [](MemoryFileSystem& fs, InstallOptions& o) {
         ByteVector odd = fs.Contents("qbst.exe");
         // Overwrites a single terminator of the campaign, its offset translated to the place in
         // the executable. The size stays right, so the size check passes and exactly 1 of the 285
         // places is counted as wrong.
         odd[InstalledOffset(CongratsLineOffset(10) + 32)] = 'c';
         fs.AddFile("qbst.exe", odd);
         o.recognise = true;
       },
       InstallStop::kNotTheGame,
       Quoted("qbst.exe") + " does not look like the game: 1 of the 285 places where a campaign "
       "keeps a NUL hold something else; nothing written",
       [](const InstallResult& r) { EXPECT_EQ(r.missing, 1); }},
      {"a backup that is the game",
       [](MemoryFileSystem& fs, InstallOptions& o) {
         // The backup's name now leads to the executable itself, so an install would change the
         // supposed backup along with the game. keep_backup must be set for the backup to be
         // looked at.
         fs.AddLink("qbst.exe.original", "qbst.exe");
         o.keep_backup = true;
       },
       InstallStop::kBackupIsTheGame,
       Quoted("qbst.exe.original") + " is the same file as " + Quoted("qbst.exe") +
       " (a hard link or a symbolic link to "
       "it), not a backup of it; nothing written; put a copy of the game as it was there, or "
       "remove it",
       [](const InstallResult& r) { EXPECT_EQ(r.backup, "qbst.exe.original"); }},
      {"a backup name taken by a folder",
       [](MemoryFileSystem& fs, InstallOptions& o) {
         fs.AddFolder("qbst.exe.original");
         o.keep_backup = true;
       },
       InstallStop::kBackupHoldsNoGame,
       Quoted("qbst.exe.original") + " is there but holds no copy of a game (491805 bytes in a "
       "file), so "
       "no backup would be kept; nothing written; remove it, or put a copy of the game as it "
       "was there",
       [](const InstallResult& r) { EXPECT_FALSE(r.backup_kept); }},
      {"the caller's campaign refused",
       [](MemoryFileSystem&, InstallOptions& o) {
         o.check_campaign = [] { return Status::Refusal("no campaign"); };
       },
       InstallStop::kCampaign, "no campaign", [](const InstallResult&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file system for each case, so links, folders and renamed files of one setup do not
    // reach the next.
    fs_ = MemoryFileSystem();
    fs_.AddFile("qbst.exe", game_);
    InstallOptions options = Options();
    c.setup(fs_, options);
    // The state is recorded and the log cleared after setup, so the renames and removals made by
    // setup itself do not count as the install's. Comparing the paths also catches an undo record
    // or backup left behind.
    const std::vector<std::string> paths = fs_.Paths();
    const ByteVector before = fs_.Contents("qbst.exe");
    fs_.log.clear();
    const Status status = InstallCampaign(fs_, options, &result_);
    EXPECT_EQ(result_.stop, c.stop);
    EXPECT_EQ(status.message, c.line);
    EXPECT_FALSE(status.ok());
    // A stop is a refusal or a missing game, never a failed file operation; callers can tell the
    // two apart by the kind.
    EXPECT_FALSE(status.is(StatusKind::kFileError));
    c.found(result_);
    EXPECT_FALSE(result_.written);
    EXPECT_EQ(Writes(fs_), std::vector<std::string>{});
    EXPECT_EQ(fs_.Paths(), paths);
    EXPECT_EQ(fs_.Contents("qbst.exe"), before);
  }
}

// The caller's campaign is checked before the game is opened, and read once it is locked; a
// failure before the first write leaves everything as it was.
TEST_F(InstallResultTest, TheHooksRunWhereTheInstallSays) {
  InstallOptions options = Options();
  std::vector<std::string> seen;
  options.check_campaign = [&] {
    // Pins how far the run has got when the hook is called. The log is not cleared in this test,
    // so the number counts from the creation of the fixture's file system.
    seen.push_back("check, " + std::to_string(fs_.log.size()) + " operations in");
    EXPECT_EQ(std::find(fs_.log.begin(), fs_.log.end(), "open qbst.exe"), fs_.log.end());
    return Status::Ok();
  };
  options.read_campaign = [&](ChallengeSet* set) {
    // The lock is already held here, so no other install can change the game between this read and
    // the writing.
    EXPECT_TRUE(fs_.Locked("qbst.exe"));
    *set = campaign_;
    seen.push_back("read");
    return Status::Ok();
  };
  options.before_writing = [&] {
    seen.push_back("before writing");
    // A file error instead of a refusal, so the checks below show that the hook's status is passed
    // on with its kind and that stop stays kNone.
    return Status::FromErrno(28).Cannot("write the banner");
  };
  const Status status = InstallCampaign(fs_, options, &result_);
  EXPECT_EQ(seen, (std::vector<std::string>{"check, 3 operations in", "read", "before writing"}));
  EXPECT_TRUE(status.is(StatusKind::kFileError));
  EXPECT_EQ(result_.stop, InstallStop::kNone);
  EXPECT_EQ(Writes(fs_), std::vector<std::string>{});
  EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
}

// An install that needs not every byte of the game (no backup, no look at it) reads it in
// pieces: the campaign it held comes from its regions, the same as from the whole game.
TEST_F(InstallResultTest, AnInstallReadInPiecesTellsTheCampaignTheGameHeld) {
  InstallOptions options = Options();
  options.only_changes = true;
  // The campaign the game already holds: with only_changes the run ends before any write, so not
  // even an undo record is created.
  options.campaign = held_;
  ASSERT_TRUE(InstallCampaign(fs_, options, &result_).ok());
  EXPECT_EQ(result_.before, held_);
  EXPECT_TRUE(result_.already);
  EXPECT_EQ(Writes(fs_), std::vector<std::string>{});

  options.campaign = campaign_;
  ASSERT_TRUE(InstallCampaign(fs_, options, &result_).ok());
  // Still held_, because the first run wrote nothing.
  EXPECT_EQ(result_.before, held_);
  EXPECT_EQ(result_.after, campaign_);
  EXPECT_TRUE(result_.written);
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(game_, BytesOf(campaign_)));
}

// The same options serve three runs: a dry run, the real install, and a repeat that finds its work
// done.
TEST_F(InstallResultTest, ADryRunKeepingABackupSaysWhatItWouldDoAndWritesNothing) {
  InstallOptions options = Options();
  options.dry_run = true;
  options.keep_backup = true;
  options.only_changes = true;
  ASSERT_TRUE(InstallCampaign(fs_, options, &result_).ok());
  EXPECT_EQ(result_.game, "qbst.exe");
  EXPECT_EQ(result_.before, held_);
  EXPECT_EQ(result_.after, campaign_);
  EXPECT_TRUE(result_.backup_kept) << "would be kept";
  EXPECT_FALSE(result_.written);
  EXPECT_FALSE(result_.already);
  EXPECT_EQ(result_.pending, "");
  EXPECT_EQ(Writes(fs_), std::vector<std::string>{});
  EXPECT_FALSE(fs_.Locked("qbst.exe"));

  // Then the install: the backup first, the game as it was; the second time nothing to do.
  options.dry_run = false;
  ASSERT_TRUE(InstallCampaign(fs_, options, &result_).ok());
  EXPECT_TRUE(result_.backup_kept);
  EXPECT_TRUE(result_.written);
  EXPECT_EQ(fs_.Contents("qbst.exe.original"), game_);
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(game_, BytesOf(campaign_)));
  // Cleared so that Writes sees the third run alone, not the backup and the regions written by the
  // second.
  fs_.log.clear();
  ASSERT_TRUE(InstallCampaign(fs_, options, &result_).ok());
  EXPECT_TRUE(result_.already);
  EXPECT_FALSE(result_.backup_kept) << "kept before, never again";
  EXPECT_FALSE(result_.written);
  EXPECT_EQ(Writes(fs_), std::vector<std::string>{});
  // Covers all three runs: none met an interrupted install or had to wait for the lock.
  EXPECT_TRUE(notes_.empty());
}

// A restore's stops with their findings, then the game put back from its backup.
TEST_F(InstallResultTest, RestoreSaysWhatItFoundOfTheBackup) {
  const ByteVector installed = InstalledBytes(game_, BytesOf(campaign_));
  ByteVector other = game_;
  // Both bytes lie outside the regions, which span 411861 to 490513, and flipping a bit makes each
  // differ for certain, hence the 2 bytes in the refusal. The second is the last byte of the file,
  // so the comparison must reach the end.
  other[10] ^= 1;
  other[491804] ^= 1;
  const struct {
    const char* what;
    ByteVector backup;  // empty: none
    InstallStop stop;
    std::string line;
  } cases[] = {
      {"no backup", {}, InstallStop::kNoBackup,
       "no backup of " + Quoted("qbst.exe") + ": " + Quoted("qbst.exe.original") +
       " is missing (quibchl install keeps one before its first change)"},
      {"a backup of another size", ByteVector(30, 1), InstallStop::kBackupSize,
       Quoted("qbst.exe.original") + " is no backup of the game: it holds 30 bytes, not 491805"},
      {"a backup of another game", other, InstallStop::kBackupOfAnother,
       Quoted("qbst.exe.original") + " is no backup of " + Quoted("qbst.exe") +
       ": they differ in 2 bytes outside the campaign; nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs_ = MemoryFileSystem();
    fs_.AddFile("qbst.exe", installed);
    if (!c.backup.empty()) fs_.AddFile("qbst.exe.original", c.backup);
    // Options also carries campaign_, which a restore does not read: the bytes to write come from
    // the backup.
    const Status status = RestoreGame(fs_, Options(), &result_);
    EXPECT_EQ(result_.stop, c.stop);
    EXPECT_EQ(status.message, c.line);
    if (c.stop == InstallStop::kBackupSize) {
      EXPECT_EQ(result_.backup_size, 30u);
    }
    if (c.stop == InstallStop::kBackupOfAnother) {
      EXPECT_EQ(result_.differing, 2u);
    }
    EXPECT_EQ(Writes(fs_), std::vector<std::string>{});
    EXPECT_EQ(fs_.Contents("qbst.exe"), installed);
  }

  // Carries on with the file system of the last case: the game still holds campaign_, and the
  // backup of another game is replaced by the right one.
  fs_.AddFile("qbst.exe.original", game_);
  ASSERT_TRUE(RestoreGame(fs_, Options(), &result_).ok());
  EXPECT_EQ(result_.before, campaign_);
  EXPECT_EQ(result_.after, held_);
  EXPECT_TRUE(result_.written);
  EXPECT_EQ(fs_.Contents("qbst.exe"), game_);
  EXPECT_EQ(fs_.Contents("qbst.exe.original"), game_);
  // Game and backup now hold the same bytes, so a second restore succeeds with nothing to write.
  ASSERT_TRUE(RestoreGame(fs_, Options(), &result_).ok());
  EXPECT_TRUE(result_.already);
  EXPECT_FALSE(result_.written);
}

}  // namespace
}  // namespace quib
