/*
 * Runs WriteWholeFile against an in-memory file system and checks the returned Status, the stored
 * bytes and modes, and which paths remain. The old campaign is all 'c' and new data all 'n', so a
 * write that stopped half way or never happened shows in the contents. The list of paths shows
 * whether a temporary was left behind.
 */
#include "toolbox/campaign_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

class CampaignIoTest : public ::testing::Test {
 protected:
  CampaignIoTest() {
    fs.AddFolder("sub");
    fs.AddFile("camp.chl", ByteVector(kChallengeSetSize, 'c'));
  }
  // GoogleTest builds a new fixture for each test, so files and links added by one are not seen by
  // another.
  MemoryFileSystem fs;
};

TEST_F(CampaignIoTest, WritesANewFileWhole) {
  const ByteVector data(kChallengeSetSize, 'n');
  ASSERT_TRUE(WriteWholeFile(fs, "sub/new.chl", data, false).ok());
  EXPECT_EQ(fs.Contents("sub/new.chl"), data);
  EXPECT_EQ(fs.Find("sub/new.chl")->mode, fs.NewFileMode());
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"camp.chl", "sub", "sub/new.chl"}));
}

TEST_F(CampaignIoTest, ReplacesAnExistingFileOnlyWhenAsked) {
  const ByteVector data(kChallengeSetSize, 'n');
  const Status refused = WriteWholeFile(fs, "camp.chl", data, false);
  // A refusal exits with 1, while the failed open further down has its errno as the exit status.
  EXPECT_EQ(ExitStatus(refused), 1);
  EXPECT_EQ(refused.message, Quoted("camp.chl") + " exists; give --force to replace it");
  EXPECT_EQ(fs.Contents("camp.chl"), ByteVector(kChallengeSetSize, 'c'));

  fs.AddFile("private.chl", ByteVector(3, 'p'), 0600);
  ASSERT_TRUE(WriteWholeFile(fs, "private.chl", data, true).ok());
  EXPECT_EQ(fs.Contents("private.chl"), data);
  EXPECT_EQ(fs.Find("private.chl")->mode, 0600u) << "the file keeps its permissions";

  // Replacing by rename needs write permission on the folder only, so a read-only file has to be
  // refused on its own account, even with replace true.
  fs.AddFile("locked.chl", ByteVector(3, 'l'), 0444);
  const Status locked = WriteWholeFile(fs, "locked.chl", data, true);
  EXPECT_EQ(ExitStatus(locked), EACCES);
  EXPECT_EQ(locked.message,
            OnThisSystem("cannot open " + Quoted("locked.chl") +
                         " for writing: Permission denied (error 13)"));
  EXPECT_EQ(fs.Contents("locked.chl"), ByteVector(3, 'l'));
}

TEST_F(CampaignIoTest, ReplacesTheTargetOfALinkAndKeepsTheLink) {
  fs.AddLink("link.chl", "sub/real.chl");
  fs.AddFile("sub/real.chl", ByteVector(3, 'r'));
  const ByteVector data(kChallengeSetSize, 'n');
  ASSERT_TRUE(WriteWholeFile(fs, "link.chl", data, true).ok());
  EXPECT_EQ(fs.Find("link.chl")->link, "sub/real.chl");
  EXPECT_EQ(fs.Contents("sub/real.chl"), data);
}

// The toolbox writes through the editor's safe replace: where no copy fits or may be made, the
// file is rewritten in place, whole, and no temporary is left.
TEST_F(CampaignIoTest, WhereNoCopyCanBeMadeTheFileIsRewrittenInPlace) {
  // The full disk has room for 15205 bytes and the old file takes 15105, so 100 are left: too few
  // for a second copy, though a rewrite of equal length fits.
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> setup;
  } cases[] = {
      {"full disk", [](MemoryFileSystem& fs) { fs.capacity = kChallengeSetSize + 100; }},
      {"folder not writable", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kCreate, EACCES}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own file system, or the limit or fault set by one would carry into the
    // next.
    MemoryFileSystem fresh;
    fresh.AddFile("camp.chl", ByteVector(kChallengeSetSize, 'c'));
    c.setup(fresh);
    const ByteVector data(kChallengeSetSize, 'n');
    const Status status = WriteWholeFile(fresh, "camp.chl", data, true);
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(fresh.Contents("camp.chl"), data);
    EXPECT_EQ(fresh.Paths(), (std::vector<std::string>{"camp.chl"}));
  }
}

}  // namespace
}  // namespace quib
