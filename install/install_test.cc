// The install's crash safety on the in-memory file layer: a run stopped at every one of its
// operations (with writes cut into small pieces too) leaves the game old, new, or with a whole
// undo record from which the next run puts it back; each state of the record; the lock; what
// the one call finds and does, and the line of each refusal.
#include "install/install.h"

#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;
constexpr char kRecord[] = "qbst.exe.undo";


// Whether offset lies in one of the three regions: Congrats, Texts, the mission blocks.
bool InRegions(std::size_t i) {
  return (i >= 411861 && i < 412191) || (i >= 415688 && i < 423113) || (i >= 483164 && i < 490514);
}

// The regions of an executable image laid end to end, and the bytes outside them, in order.
ByteVector RegionsOf(const ByteVector& exe, bool inside) {
  ByteVector bytes;
  for (std::size_t i = 0; i < exe.size(); ++i) {
    if (InRegions(i) == inside) bytes.push_back(exe[i]);
  }
  return bytes;
}

std::uint64_t Fnv1a(const ByteVector& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

void AppendNumber(ByteVector* bytes, std::uint64_t n) {
  for (std::size_t i = 0; i < 8; ++i) bytes->push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

// A whole record of the layout before this one, as an install interrupted while it was in
// place leaves it: "QUIBUND2", FNV-1a of the game outside the regions, the regions of old and
// of next, FNV-1a of all that.
ByteVector EarlierRecord(const ByteVector& old, const ByteVector& next) {
  ByteVector record = {'Q', 'U', 'I', 'B', 'U', 'N', 'D', '2'};
  AppendNumber(&record, Fnv1a(RegionsOf(old, false)));
  for (const ByteVector& image : {old, next}) {
    const ByteVector regions = RegionsOf(image, true);
    record.insert(record.end(), regions.begin(), regions.end());
  }
  AppendNumber(&record, Fnv1a(record));
  return record;
}

ChallengeSet SetOf(const ByteVector& bytes) {
  ChallengeSet set;
  std::copy(bytes.begin(), bytes.end(), set.bytes.begin());
  return set;
}

// One install with the notes it makes, what it found and did, and its outcome.
struct InstallRun {
  std::vector<std::string> notes;
  InstallResult result;
  Status status;
};

// An install of campaign into qbst.exe (found in the current folder) as options say.
InstallRun Install(FileSystem& fs, const ByteVector& campaign, InstallOptions options = {}) {
  InstallRun run;
  options.program = "test";
  options.note = [&run](const std::string& line) { run.notes.push_back(line); };
  options.campaign = SetOf(campaign);
  run.status = InstallCampaign(fs, options, &run.result);
  return run;
}

// The next install, stopped by a campaign its caller refuses once an interrupted install is
// finished: whatever it puts back, it does first (stop kCampaign, its status "refused"). The
// faults of fs are cleared first unless kept.
InstallRun Recover(MemoryFileSystem& fs, bool keep_faults = false) {
  if (!keep_faults) {
    fs.fault = nullptr;
    fs.max_transfer = SIZE_MAX;
  }
  InstallOptions options;
  options.check_campaign = [] { return Status::Refusal("refused"); };
  return Install(fs, ByteVector(15105, 0), options);
}

class InstallTest : public ::testing::Test {
 protected:
  InstallTest() : chl_(Pattern(15105, 5, 11)), exe_(Pattern(491805, 6, 11)) {
    new_exe_ = InstalledBytes(exe_, chl_);
  }

  void Reset(MemoryFileSystem& fs) const {
    fs = MemoryFileSystem();
    fs.AddFile("qbst.exe", exe_);
  }

  // A whole record, taken from a run stopped right after it was flushed (record and folder);
  // fs is left as that run left it, faults still on.
  void WholeRecord(MemoryFileSystem& fs, ByteVector* whole) {
    Reset(fs);
    ASSERT_TRUE(Install(fs, chl_).status.ok());
    const std::size_t syncdir =
        std::find(fs.log.begin(), fs.log.end(), "syncdir .") - fs.log.begin() + 2;
    Reset(fs);
    StopAt(fs, syncdir);
    (void)Install(fs, chl_);
    *whole = fs.Contents(kRecord);
    ASSERT_EQ(whole->size(), 30234u);
  }

  // A run that stops for good at its n-th operation: that one and every later one fail, so
  // nothing after it changes any file, as when the process is killed there.
  static void StopAt(MemoryFileSystem& fs, std::size_t n) {
    fs.fault = [n, seen = std::size_t{0}](FileOp, const std::string&) mutable {
      return ++seen >= n ? EIO : 0;
    };
  }

  ByteVector chl_;
  ByteVector exe_;
  ByteVector new_exe_;
};

TEST_F(InstallTest, AStopAtAnyOperationLeavesOldOrNewOrARecordThatPutsItBack) {
  // Whole transfers, and transfers of 4096 and of 1000 bytes so that a stop falls inside the
  // record and inside each region.
  for (const std::size_t transfer : {SIZE_MAX, std::size_t{4096}, std::size_t{1000}}) {
    SCOPED_TRACE("transfers of at most " + std::to_string(transfer));
    MemoryFileSystem fs;
    Reset(fs);
    fs.max_transfer = transfer;
    ASSERT_TRUE(Install(fs, chl_).status.ok());
    const std::size_t operations = fs.log.size();
    std::size_t mixed = 0;
    for (std::size_t n = 1; n <= operations; ++n) {
      SCOPED_TRACE("stopped at operation " + std::to_string(n));
      Reset(fs);
      fs.max_transfer = transfer;
      StopAt(fs, n);
      (void)Install(fs, chl_);
      const ByteVector after = fs.Contents("qbst.exe");
      const bool whole = after == exe_ || after == new_exe_;
      if (!whole) {
        ++mixed;
        ASSERT_TRUE(fs.Exists(kRecord)) << "a mixed game with no record";
      }
      const bool had_record = fs.Exists(kRecord);
      const InstallRun next = Recover(fs);
      EXPECT_EQ(next.status.message, "refused");
      const ByteVector recovered = fs.Contents("qbst.exe");
      EXPECT_TRUE(recovered == exe_ || recovered == new_exe_);
      EXPECT_EQ(recovered, whole ? after : exe_);
      EXPECT_FALSE(fs.Exists(kRecord));
      // A record found is always told of, before the caller's refusal.
      EXPECT_EQ(next.notes.size(), had_record ? 1u : 0u);
      EXPECT_EQ(fs.Paths(), std::vector<std::string>{"qbst.exe"});
    }
    EXPECT_GT(mixed, 0u) << "no stop fell between the first and the last region write";
  }
}

// The record as it lies beside the game while the regions are being written.
TEST_F(InstallTest, TheRecordHoldsTheOldAndTheNewRegionsAndASum) {
  MemoryFileSystem fs;
  Reset(fs);
  ASSERT_TRUE(Install(fs, chl_).status.ok());
  std::size_t first_region_write = 0;
  for (std::size_t i = 0; i < fs.log.size(); ++i) {
    if (fs.log[i] == "write qbst.exe 411861 330") first_region_write = i + 1;
  }
  ASSERT_GT(first_region_write, 0u);
  Reset(fs);
  StopAt(fs, first_region_write);
  (void)Install(fs, chl_);
  const ByteVector record = fs.Contents(kRecord);
  ASSERT_EQ(record.size(), 8u + 8 + 15105 + 15105 + 8);
  EXPECT_EQ(std::string(record.begin(), record.begin() + 8), "QUIBUND3");
  // The game it was made for: XXH3 (64 bits, seed 0) of its bytes outside the three regions,
  // in order, taken in one piece here.
  const ByteVector outside = RegionsOf(exe_, false);
  ASSERT_EQ(outside.size(), 491805u - 15105);
  const std::uint64_t game = XXH3_64bits(outside.data(), outside.size());
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(record[8 + i], static_cast<std::uint8_t>(game >> (8 * i)));
  }
  // Old, then new: Congrats (330), Texts (7425), the mission blocks (7350), as the game has them.
  for (const auto& [at, image] : {std::pair{std::size_t{16}, &exe_},
                                  std::pair{std::size_t{16 + 15105}, &new_exe_}}) {
    const ByteVector regions(record.begin() + static_cast<std::ptrdiff_t>(at),
                             record.begin() + static_cast<std::ptrdiff_t>(at + 15105));
    EXPECT_TRUE(std::equal(image->begin() + 411861, image->begin() + 412191, regions.begin()));
    EXPECT_TRUE(std::equal(image->begin() + 415688, image->begin() + 423113,
                           regions.begin() + 330));
    EXPECT_TRUE(std::equal(image->begin() + 483164, image->begin() + 490514,
                           regions.begin() + 7755));
  }
  const std::uint64_t sum = XXH3_64bits(record.data(), record.size() - 8);  // all before it
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(record[record.size() - 8 + i], static_cast<std::uint8_t>(sum >> (8 * i)));
  }
}

// Each state of a record of this build's layout and of the one before (QUIBUND2: an install
// of an earlier build interrupted), found by the next run.
TEST_F(InstallTest, EachStateOfTheRecordFoundByTheNextRun) {
  // A whole record, taken from a run stopped right after it was flushed.
  MemoryFileSystem fs;
  ByteVector made;
  ASSERT_NO_FATAL_FAILURE(WholeRecord(fs, &made));
  ByteVector mixed = exe_;
  std::copy_n(new_exe_.begin() + 415688, 7425, mixed.begin() + 415688);

  const std::string cut = "an install into 'qbst.exe' stopped before it changed a byte; removed "
                          "its undo record 'qbst.exe.undo'";
  const std::string in_the_way = "'qbst.exe.undo' is in the way: it is no undo record of an "
                                 "install into 'qbst.exe'; move it away";
  const ByteVector earlier = EarlierRecord(exe_, new_exe_);
  for (const auto& layout :
       {std::pair{"this build's record", made}, std::pair{"a QUIBUND2 record", earlier}}) {
    SCOPED_TRACE(layout.first);
    const ByteVector& whole = layout.second;
    ByteVector flipped = whole;
    flipped[20000] ^= 1;
    const struct {
      const char* what;
      ByteVector record;
      ByteVector game;
      ByteVector game_after;
      std::string note;  // empty: the record is in the way and stays
    } cases[] = {
        {"a whole record, the game mixed", whole, mixed, exe_,
         "an install into 'qbst.exe' was interrupted part way: put back the campaign it held "
         "before, from its undo record 'qbst.exe.undo'"},
        {"a whole record, the game still old", whole, exe_, exe_,
         "an install into 'qbst.exe' was interrupted before it changed a byte; removed its undo "
         "record 'qbst.exe.undo'"},
        {"a whole record, the game all new", whole, new_exe_, new_exe_,
         "an install into 'qbst.exe' was interrupted after it had written the whole new "
         "campaign; removed its undo record 'qbst.exe.undo'"},
        {"an empty record", {}, exe_, exe_, cut},
        {"half the magic", ByteVector(whole.begin(), whole.begin() + 4), exe_, exe_, cut},
        {"cut inside the new regions", ByteVector(whole.begin(), whole.begin() + 20000), exe_,
         exe_, cut},
        {"one byte short", ByteVector(whole.begin(), whole.end() - 1), exe_, exe_, cut},
        {"a flipped byte", flipped, exe_, exe_, cut},
        {"another file", ByteVector(100, 'x'), mixed, mixed, ""},
        {"a record with more after it", [&] {
           ByteVector longer = whole;
           longer.push_back(0);
           return longer;
         }(), mixed, mixed, ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Reset(fs);
      fs.AddFile("qbst.exe", c.game);
      fs.AddFile(kRecord, c.record);
      const InstallRun next = Recover(fs);
      EXPECT_EQ(fs.Contents("qbst.exe"), c.game_after);
      if (c.note.empty()) {
        EXPECT_EQ(next.notes, std::vector<std::string>{});
        EXPECT_EQ(next.status.message, in_the_way);
        EXPECT_TRUE(next.status.is(StatusKind::kRefusal));
        EXPECT_EQ(next.result.stop, InstallStop::kNone);
        EXPECT_EQ(fs.Contents(kRecord), c.record);
      } else {
        EXPECT_EQ(next.result.stop, InstallStop::kCampaign);
        EXPECT_EQ(next.notes, std::vector<std::string>{c.note});
        EXPECT_FALSE(fs.Exists(kRecord));
      }
    }
  }

  // A link in the record's place is never followed or removed.
  Reset(fs);
  const ByteVector& whole = made;
  fs.AddFile("elsewhere", whole);
  fs.AddLink(kRecord, "elsewhere");
  EXPECT_EQ(Install(fs, chl_).status.message, in_the_way);
  EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
  EXPECT_EQ(fs.Find(kRecord)->link, "elsewhere");
  EXPECT_EQ(fs.Contents("elsewhere"), whole);
}

// While another open file holds the lock, an install waits (said on standard error) and
// writes nothing. One thread cannot wait, so here the wait fails at once.
TEST_F(InstallTest, AnInstallWaitsForTheLockBeforeItReadsOrWrites) {
  MemoryFileSystem fs;
  Reset(fs);
  std::unique_ptr<File> other;
  ASSERT_TRUE(fs.OpenExisting("qbst.exe", &other).ok());
  ASSERT_TRUE(other->Lock(false).ok());
  fs.log.clear();
  const InstallRun run = Install(fs, chl_);
  const Status& status = run.status;
  EXPECT_EQ(run.notes,
            std::vector<std::string>{"another program holds the lock on 'qbst.exe' (an install into "
                                     "it, or a program stuck in one); waiting for it to finish"});
  EXPECT_EQ(status.message,
            OnThisSystem("cannot lock 'qbst.exe': Resource deadlock avoided (error 35)"));
  EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
  for (const std::string& line : fs.log) {
    EXPECT_FALSE(line.starts_with("read ") || line.starts_with("write ")) << line;
  }
  ASSERT_TRUE(other->Close().ok());
  EXPECT_TRUE(Install(fs, chl_).status.ok());
  EXPECT_EQ(fs.Contents("qbst.exe"), new_exe_);
}

// A game without any write bit is read-only for root as well: the file layer refuses to open it
// for writing (the double as the real layers do), and the install goes by that refusal alone.
// Any one write bit lets it through.
TEST_F(InstallTest, AGameWithoutAWriteBitIsRefusedByTheOpenForRootToo) {
  const struct {
    unsigned mode;
    bool installs;
  } cases[] = {{0444, false}, {0555, false}, {0400, false}, {0000, false},
               {0644, true},  {0464, true},  {0446, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode 0" + std::to_string(c.mode / 64) + std::to_string(c.mode / 8 % 8) +
                 std::to_string(c.mode % 8));
    MemoryFileSystem fs;
    Reset(fs);
    fs.AddFile("qbst.exe", exe_, c.mode);
    fs.enforce_permissions = false;  // as root
    const Status status = Install(fs, chl_).status;
    if (c.installs) {
      EXPECT_TRUE(status.ok()) << status.message;
      EXPECT_EQ(fs.Contents("qbst.exe"), new_exe_);
      continue;
    }
    EXPECT_EQ(ExitStatus(status), 103);
    EXPECT_EQ(status.message, OnThisSystem("cannot open 'qbst.exe' for reading and writing: "
                                           "Permission denied (error 103)"));
    EXPECT_EQ(fs.log.back(), "open qbst.exe");  // refused there, nothing tried after it
    EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
    EXPECT_FALSE(fs.Exists(kRecord));
  }
}

TEST(GameRegionsTest, TheRegionsOfACampaignAreThoseOfTheInstalledGame) {
  const ByteVector chl = Pattern(15105, 9, 11);
  const ByteVector exe = Pattern(491805, 10, 11);
  ChallengeSet set;
  std::copy(chl.begin(), chl.end(), set.bytes.begin());
  const ByteVector installed = InstalledBytes(exe, chl);
  const RegionBytes from_campaign = RegionsOfCampaign(set);
  EXPECT_EQ(from_campaign, RegionsOfExecutable(installed));
  // Pinned by hand: the first Congrats byte, the first text byte, mission 1's slot 1 and team.
  EXPECT_EQ(from_campaign[0], chl[14775]);
  EXPECT_EQ(from_campaign[330], chl[0]);
  EXPECT_EQ(from_campaign[7755], chl[9875]);
  EXPECT_EQ(from_campaign[7755 + 60], chl[7425]);
}

// A whole record is applied only to the game it was made for and only to what an interrupted
// install leaves; anything else is refused with the record and the game left as they are.
TEST_F(InstallTest, ARecordIsAppliedOnlyToTheGameItWasMadeFor) {
  MemoryFileSystem fs;
  ByteVector made;
  ASSERT_NO_FATAL_FAILURE(WholeRecord(fs, &made));

  // A byte by byte mix of old and new (as pages reach the disk in any order) is repaired.
  ByteVector scattered = exe_;
  for (std::size_t i = 415688; i < 423113; i += 2) scattered[i] = new_exe_[i];
  ByteVector other_build = exe_;  // one byte outside the regions differs
  other_build[100] ^= 1;
  ByteVector other_build_new = new_exe_;
  other_build_new[491804] ^= 1;
  ByteVector changed = exe_;  // a region byte that is neither old nor new
  changed[415688] = static_cast<std::uint8_t>(~exe_[415688]);
  if (changed[415688] == new_exe_[415688]) changed[415688] ^= 2;
  const std::string replaced =
      "'qbst.exe.undo' is the undo record of an interrupted install into another executable: "
      "'qbst.exe' differs from that one outside the campaign, so it was replaced since; "
      "nothing written; if 'qbst.exe' is as it should be, move 'qbst.exe.undo' away";
  const std::string changed_since =
      "'qbst.exe' holds a campaign that is neither the one its undo record 'qbst.exe.undo' "
      "puts back, nor the one it installs, nor a mix of the two that an interrupted install "
      "leaves: it was changed since; nothing written; if 'qbst.exe' is as it should be, move "
      "'qbst.exe.undo' away";
  const struct {
    const char* what;
    ByteVector game;
    std::string refusal;  // empty: repaired to the old game
  } cases[] = {
      {"old and new bytes scattered", scattered, ""},
      {"another build, old campaign", other_build, replaced},
      {"another build, new campaign", other_build_new, replaced},
      {"a region byte changed", changed, changed_since},
  };
  const ByteVector earlier = EarlierRecord(exe_, new_exe_);
  for (const auto& layout :
       {std::pair{"this build's record", made}, std::pair{"a QUIBUND2 record", earlier}}) {
    SCOPED_TRACE(layout.first);
    const ByteVector& whole = layout.second;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Reset(fs);
      fs.AddFile("qbst.exe", c.game);
      fs.AddFile(kRecord, whole);
      const InstallRun next = Recover(fs);
      if (c.refusal.empty()) {
        EXPECT_EQ(next.result.stop, InstallStop::kCampaign);
        EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
        EXPECT_FALSE(fs.Exists(kRecord));
        continue;
      }
      EXPECT_EQ(next.status.message, c.refusal);
      EXPECT_TRUE(next.status.is(StatusKind::kRefusal));
      EXPECT_EQ(next.notes, std::vector<std::string>{});
      EXPECT_EQ(fs.Contents("qbst.exe"), c.game);
      EXPECT_EQ(fs.Contents(kRecord), whole);
      for (const std::string& line : fs.log) EXPECT_FALSE(line.starts_with("write ")) << line;
    }
  }
}

// A record goes only after this run wrote and flushed the bytes it relies on: a game that
// holds them only in memory after a failed flush keeps its record.
TEST_F(InstallTest, ARecordGoesOnlyAfterThisRunFlushedTheGame) {
  MemoryFileSystem fs;
  Reset(fs);
  fs.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::kSync && path == "qbst.exe" ? EIO : 0;
  };
  EXPECT_EQ(ExitStatus(Install(fs, chl_).status), EIO);
  ASSERT_TRUE(fs.Exists(kRecord));
  EXPECT_EQ(fs.Contents("qbst.exe"), new_exe_);
  for (const bool flush_fails : {true, false}) {
    SCOPED_TRACE(flush_fails ? "the flush fails again" : "the flush succeeds");
    if (!flush_fails) fs.fault = nullptr;
    fs.log.clear();
    const InstallRun next = Recover(fs, true);
    EXPECT_EQ(fs.Exists(kRecord), flush_fails);
    if (flush_fails) {
      EXPECT_EQ(ExitStatus(next.status), EIO);
      continue;
    }
    const auto sync = std::find(fs.log.begin(), fs.log.end(), "sync qbst.exe");
    const auto remove = std::find(fs.log.begin(), fs.log.end(), "remove qbst.exe.undo");
    ASSERT_NE(remove, fs.log.end());
    EXPECT_LT(sync, remove);
    EXPECT_EQ(next.notes.front(), "an install into 'qbst.exe' was interrupted after it had "
                                  "written the whole new campaign; removed its undo record "
                                  "'qbst.exe.undo'");
  }
  EXPECT_EQ(fs.Contents("qbst.exe"), new_exe_);
}

// An executable with more than one name is refused before anything is read from it.
TEST_F(InstallTest, AGameWithMoreThanOneNameIsRefused) {
  MemoryFileSystem fs;
  Reset(fs);
  fs.At("qbst.exe").links = 2;
  const Status status = Install(fs, chl_).status;
  EXPECT_EQ(status.message,
            "'qbst.exe' has 2 names (hard links): an install interrupted through one of them "
            "could not be finished through another, so none is made; nothing written; give it "
            "a file of its own (cp qbst.exe qbst.exe.new, then mv qbst.exe.new qbst.exe)");
  EXPECT_EQ(ExitStatus(status), 1);
  EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"qbst.exe"});
}

}  // namespace
}  // namespace quib
