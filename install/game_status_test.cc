// What the one finding says of a game on the in-memory file layer: a table of games (untouched,
// holding its backup's campaign, a given one, another), of backups (none, of this game, of
// another, no game, the game itself) and of what stands at the undo record's name; the games
// it cannot read; and that it writes nothing.
#include "install/game_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "challenge/default_set.h"
#include "install/install.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector Filled(std::size_t size, std::uint8_t seed) {
  ByteVector bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 17);
  return bytes;
}

ByteVector BytesOf(const ChallengeSet& set) {
  return ByteVector(set.bytes.begin(), set.bytes.end());
}

// The offsets in qbst.exe of three bytes outside the campaign's regions (patch_map.h): the
// first byte, one between Congrats and Texts, the last.
constexpr std::size_t kOutside[] = {0, 413000, 491804};

class GameStatusTest : public ::testing::Test {
 protected:
  GameStatusTest() {
    FillDefaultChallengeSet(own_);
    game_ = InstalledBytes(Filled(491805, 3), BytesOf(own_));
    given_ = own_;
    given_.bytes[MissionLineOffset(2, 1)] ^= 1;        // Texts, mission 2
    SetSlot(given_, 7, 49, Slot(own_, 7, 49) + 250);  // mission blocks, mission 7
    other_ = own_;
    other_.bytes[CongratsLineOffset(4)] ^= 1;         // Congrats alone
    with_given_ = InstalledBytes(game_, BytesOf(given_));
  }

  // An install of set into qbst.exe, its faults set by fault: what an interrupted one leaves.
  void InstallWith(const ChallengeSet& set, std::function<int(FileOp, const std::string&)> fault) {
    fs_.fault = std::move(fault);
    InstallOptions options;
    options.program = "test";
    options.note = [](const std::string&) {};
    options.campaign = set;
    options.keep_backup = true;
    InstallResult result;
    (void)InstallCampaign(fs_, options, &result);
    fs_.fault = nullptr;
  }

  // The undo record of an install from game_ to given_ that stopped after the game's whole
  // new campaign was written, its flush failing: the game holds given_, its backup is game_.
  void RecordOfAFailedFlush() {
    fs_.AddFile("qbst.exe", game_);
    InstallWith(given_, [](FileOp op, const std::string& path) {
      return op == FileOp::kSync && path == "qbst.exe" ? EIO : 0;
    });
    ASSERT_TRUE(fs_.Exists("qbst.exe.undo"));
    ASSERT_EQ(fs_.Contents("qbst.exe"), with_given_);
  }

  GameFinding Find(const ChallengeSet* campaign, const std::string& game = "") {
    GameFinding finding;
    status_ = FindGameStatus(fs_, game, campaign, &finding);
    return finding;
  }

  MemoryFileSystem fs_;
  ChallengeSet own_;     // the campaign of the game as it came
  ChallengeSet given_;   // a campaign asked about
  ChallengeSet other_;   // yet another one
  ByteVector game_;      // the game as it came
  ByteVector with_given_;
  Status status_;
};

TEST_F(GameStatusTest, TellsWhichCampaignTheGameHoldsAndOfItsBackupAndRecord) {
  ByteVector another_build = game_;  // the same campaign, other bytes outside it
  for (const std::size_t at : kOutside) another_build[at] ^= 0x40;
  const ByteVector partway_exe = [&] {
    ByteVector exe = game_;  // Texts new, the mission blocks old: a mix
    for (std::size_t b = 0; b < 7425; ++b) exe[InstalledOffset(b)] = given_.bytes[b];
    return exe;
  }();
  struct Expected {
    HeldCampaign holds;
    std::size_t differing_regions;
    BackupState backup;
    UndoRecordState pending;
  };
  const struct {
    const char* what;
    std::function<void()> setup;
    const ChallengeSet* asked;
    Expected expected;
  } cases[] = {
      {"untouched, no backup", [&] { fs_.AddFile("qbst.exe", game_); }, nullptr,
       {HeldCampaign::kAnother, 0, BackupState::kMissing, UndoRecordState::kNone}},
      {"untouched, asked about its own campaign, no backup",
       [&] { fs_.AddFile("qbst.exe", game_); }, &own_,
       {HeldCampaign::kGiven, 0, BackupState::kMissing, UndoRecordState::kNone}},
      {"the backup's campaign: nothing installed since",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFile("qbst.exe.original", game_);
       },
       nullptr, {HeldCampaign::kBackups, 0, BackupState::kOfThisGame, UndoRecordState::kNone}},
      {"the backup's campaign, put back, asked about another: two regions differ",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFile("qbst.exe.original", game_);
       },
       &given_, {HeldCampaign::kBackups, 2, BackupState::kOfThisGame, UndoRecordState::kNone}},
      {"the campaign asked about, which is also the backup's",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFile("qbst.exe.original", game_);
       },
       &own_, {HeldCampaign::kGiven, 0, BackupState::kOfThisGame, UndoRecordState::kNone}},
      {"the campaign asked about, installed",
       [&] {
         fs_.AddFile("qbst.exe", with_given_);
         fs_.AddFile("qbst.exe.original", game_);
       },
       &given_, {HeldCampaign::kGiven, 0, BackupState::kOfThisGame, UndoRecordState::kNone}},
      {"another campaign than the one asked about and the backup's",
       [&] {
         fs_.AddFile("qbst.exe", with_given_);
         fs_.AddFile("qbst.exe.original", game_);
       },
       &other_, {HeldCampaign::kAnother, 3, BackupState::kOfThisGame, UndoRecordState::kNone}},
      {"another campaign than the backup's, none asked about",
       [&] {
         fs_.AddFile("qbst.exe", with_given_);
         fs_.AddFile("qbst.exe.original", game_);
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kOfThisGame, UndoRecordState::kNone}},
      {"a backup of another build holding the same campaign",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFile("qbst.exe.original", another_build);
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kOfAnother, UndoRecordState::kNone}},
      {"a backup of another size",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFile("qbst.exe.original", ByteVector(491804, 0));
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kNoGame, UndoRecordState::kNone}},
      {"a folder at the backup's name",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFolder("qbst.exe.original");
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kNoGame, UndoRecordState::kNone}},
      {"a link to nothing at the backup's name",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddLink("qbst.exe.original", "gone.exe");
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kNoGame, UndoRecordState::kNone}},
      {"a backup that is the game itself",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddLink("qbst.exe.original", "qbst.exe");
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kIsTheGame, UndoRecordState::kNone}},
      {"something else at the record's name",
       [&] {
         fs_.AddFile("qbst.exe", game_);
         fs_.AddFile("qbst.exe.undo", {'n', 'o', 't', 'e', 's'});
       },
       &own_, {HeldCampaign::kGiven, 0, BackupState::kMissing, UndoRecordState::kForeign}},
      {"a record cut short after its first bytes",
       [&] {
         RecordOfAFailedFlush();
         ByteVector cut = fs_.Contents("qbst.exe.undo");
         cut.resize(10);
         fs_.AddFile("qbst.exe.undo", cut);
         fs_.AddFile("qbst.exe", game_);
       },
       nullptr, {HeldCampaign::kBackups, 0, BackupState::kOfThisGame, UndoRecordState::kCut}},
      {"a record whose install wrote the whole new campaign",
       [&] { RecordOfAFailedFlush(); }, &given_,
       {HeldCampaign::kGiven, 0, BackupState::kOfThisGame, UndoRecordState::kDone}},
      {"a record whose install changed no byte yet",
       [&] {
         RecordOfAFailedFlush();
         fs_.AddFile("qbst.exe", game_);
       },
       &given_, {HeldCampaign::kBackups, 2, BackupState::kOfThisGame, UndoRecordState::kUntouched}},
      {"a record whose install stopped part way",
       [&] {
         RecordOfAFailedFlush();
         fs_.AddFile("qbst.exe", partway_exe);
       },
       &given_, {HeldCampaign::kAnother, 1, BackupState::kOfThisGame, UndoRecordState::kPartWay}},
      {"a record of another build",
       [&] {
         RecordOfAFailedFlush();
         fs_.AddFile("qbst.exe", another_build);
       },
       nullptr, {HeldCampaign::kAnother, 0, BackupState::kOfAnother, UndoRecordState::kOtherGame}},
      {"a record of a game changed since",
       [&] {
         RecordOfAFailedFlush();
         fs_.AddFile("qbst.exe", InstalledBytes(game_, BytesOf(other_)));
       },
       &other_, {HeldCampaign::kGiven, 0, BackupState::kOfThisGame, UndoRecordState::kChanged}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs_ = MemoryFileSystem();
    c.setup();
    const std::vector<std::string> paths = fs_.Paths();
    std::vector<ByteVector> contents;
    for (const std::string& path : paths) contents.push_back(fs_.Contents(path));
    fs_.log.clear();
    const GameFinding finding = Find(c.asked);
    ASSERT_TRUE(status_.ok()) << status_.message;
    EXPECT_EQ(finding.game, "qbst.exe");
    EXPECT_EQ(finding.backup, "qbst.exe.original");
    EXPECT_EQ(finding.record, "qbst.exe.undo");
    EXPECT_EQ(finding.holds, c.expected.holds);
    EXPECT_EQ(finding.regions.size(), c.asked != nullptr ? 3u : 0u);
    EXPECT_EQ(DifferingRegions(finding), c.expected.differing_regions);
    EXPECT_EQ(finding.backup_state, c.expected.backup);
    EXPECT_EQ(finding.pending, c.expected.pending);
    // Only read: every file as it was.
    EXPECT_EQ(fs_.Paths(), paths);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(fs_.Contents(paths[i]), contents[i]);
    for (const std::string& line : fs_.log) {
      EXPECT_FALSE(line.starts_with("write") || line.starts_with("create") ||
                   line.starts_with("remove") || line.starts_with("rename"))
          << line;
    }
  }
}

// What a backup of another build or size is found to hold, for the lines that say so.
TEST_F(GameStatusTest, CountsWhatABackupOfAnotherGameDiffersIn) {
  ByteVector another_build = InstalledBytes(game_, BytesOf(given_));  // its campaign is no excuse
  for (const std::size_t at : kOutside) another_build[at] ^= 0x40;
  fs_.AddFile("qbst.exe", game_);
  fs_.AddFile("qbst.exe.original", another_build);
  GameFinding finding = Find(nullptr);
  EXPECT_EQ(finding.backup_state, BackupState::kOfAnother);
  EXPECT_EQ(finding.differing, 3u);
  EXPECT_EQ(finding.backup_size, 491805u);

  fs_.AddFile("qbst.exe.original", ByteVector(491806, 0));
  finding = Find(nullptr);
  EXPECT_EQ(finding.backup_state, BackupState::kNoGame);
  EXPECT_EQ(finding.backup_size, 491806u);
}

// The game found as quibpatch finds it, or named; one it cannot read is a failure with its
// line, the finding naming the game where there is one.
TEST_F(GameStatusTest, FindsTheGameAsAnInstallDoesAndSaysWhyItCannot) {
  fs_.AddFile("QBST.EXE", game_);
  GameFinding finding = Find(nullptr);
  ASSERT_TRUE(status_.ok()) << status_.message;
  EXPECT_EQ(finding.game, "QBST.EXE");
  EXPECT_EQ(finding.backup, "QBST.EXE.original");

  fs_.AddFile("Qbst.exe", game_);
  finding = Find(nullptr);
  EXPECT_TRUE(status_.is(StatusKind::kRefusal));
  EXPECT_EQ(status_.message, "no qbst.exe in the current folder");
  EXPECT_EQ(finding.game, "");
  EXPECT_EQ(finding.matches, (std::vector<std::string>{"QBST.EXE", "Qbst.exe"}));

  finding = Find(nullptr, "game.exe");
  EXPECT_TRUE(status_.is(StatusKind::kNotFound));
  EXPECT_EQ(status_.message, Quoted("game.exe") + " not found");
  EXPECT_EQ(finding.game, "game.exe");

  fs_.AddFile("short.exe", ByteVector(1000, 0));
  finding = Find(nullptr, "short.exe");
  EXPECT_EQ(status_.message,
            Quoted("short.exe") + " is not the game executable: it holds 1000 bytes, not 491805");

  // A backup that cannot be read is the failure, with its line.
  fs_.AddFile("qbst.exe", game_);
  fs_.AddFile("qbst.exe.original", game_);
  fs_.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::kOpen && path == "qbst.exe.original" ? EACCES : 0;
  };
  finding = Find(nullptr, "qbst.exe");
  EXPECT_TRUE(status_.is(StatusKind::kFileError));
  EXPECT_NE(status_.message.find(Quoted("qbst.exe.original")), std::string::npos)
      << status_.message;
}

// A game read from no file (standard input): no backup and no record looked for.
TEST_F(GameStatusTest, AGameReadFromNoFileHasNoBackupOrRecord) {
  fs_.AddFile("qbst.exe.original", game_);
  fs_.AddFile("qbst.exe.undo", {'x'});
  GameFinding finding;
  ASSERT_TRUE(FindGameStatusOf(fs_, "", with_given_, &other_, &finding).ok());
  EXPECT_EQ(finding.backup, "");
  EXPECT_EQ(finding.record, "");
  EXPECT_EQ(finding.holds, HeldCampaign::kAnother);
  EXPECT_EQ(finding.backup_state, BackupState::kMissing);
  EXPECT_EQ(finding.pending, UndoRecordState::kNone);
  ASSERT_EQ(finding.regions.size(), 3u);
  EXPECT_EQ(finding.regions[0].differing_bytes, 1u);  // Congrats: other_'s line 4
  EXPECT_EQ(finding.regions[1].missions, std::vector<int>{2});
  EXPECT_EQ(finding.regions[2].missions, std::vector<int>{7});
  EXPECT_TRUE(fs_.log.empty());
}

}  // namespace
}  // namespace quib
