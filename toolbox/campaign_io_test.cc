/*
 * Exercises the readers and the writer on a MemoryFileSystem, where permissions, faults, capacity
 * and transfer size can be set at will. Failures are checked twice, by exit status and by full
 * message, and messages with the system's error text pass through OnThisSystem. Old contents are
 * mostly filled with one letter and new data with 'n', so a comparison of contents shows which of
 * them the file holds.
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
  // Each test starts with an empty folder and one valid campaign, whose fill byte 'c' can be
  // recognised after a read or a refused write.
  CampaignIoTest() {
    fs.AddDirectory("sub");
    fs.AddFile("camp.chl", ByteVector(kChallengeSetSize, 'c'));
  }
  MemoryFileSystem fs;
};

TEST_F(CampaignIoTest, ReadFailuresCarryTheirNumberAndNameTheFile) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> setup;
    std::string path;
    // The expected exit status: 0 with an empty message for success, 1 for a refusal or a missing
    // file, otherwise the error number that the message also shows.
    int code;
    std::string message;
  } cases[] = {
      {"missing", [](MemoryFileSystem&) {}, "gone.chl", 1, "'gone.chl' not found"},
      {"missing folder", [](MemoryFileSystem&) {}, "nodir/camp.chl", 103,
       "cannot open 'nodir/camp.chl' for reading: No such file or directory "
       "(error 103)"},
      {"a folder", [](MemoryFileSystem&) {}, "sub", 103,
       "cannot open 'sub' for reading: Is a directory (error 103)"},
      {"failing read",
       [](MemoryFileSystem& fs) {
         // The hook is asked about each operation and returns an errno, or 0 to let it go on.
         // Failing only reads lets the open and the size query succeed, so the message must name
         // the read.
         fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kRead ? EIO : 0; };
       },
       "camp.chl", EIO, "cannot read 'camp.chl': Input/output error (error 5)"},
      {"reads that move nothing", [](MemoryFileSystem& fs) { fs.max_transfer = 0; }, "camp.chl", 100,
       "cannot read 'camp.chl': the file ended early (error 100)"},
      {"failing size query",
       [](MemoryFileSystem& fs) {
         // Here the failure comes one step earlier, before a byte is read, and the message must
         // name the size query instead.
         fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kSize ? EIO : 0; };
       },
       "camp.chl", EIO, "cannot get the size of 'camp.chl': Input/output error (error 5)"},
      {"a huge file, never read into memory",
       [](MemoryFileSystem& fs) { fs.AddFile("huge.chl", ByteVector((16 << 20) + 1, 0)); },
       "huge.chl", 1,
       "'huge.chl' is too large (16777217 bytes) to be a campaign or a game executable"},
      {"a read-only file is read", [](MemoryFileSystem& fs) {
         // Mode 0444 shows that reading does not ask for write access.
         fs.AddFile("ro.chl", ByteVector(kChallengeSetSize, 'c'), 0444);
       },
       "ro.chl", 0, ""},
      {"an unreadable file", [](MemoryFileSystem& fs) {
         // Mode 0200 allows writing but not reading. The open fails with file error 103, not with
         // the errno of the denied permission.
         fs.AddFile("wo.chl", ByteVector(kChallengeSetSize, 'c'), 0200);
       },
       "wo.chl", 103, "cannot open 'wo.chl' for reading: Permission denied (error 103)"},
  };
  for (const auto& c : cases) {
    // A new file system for each case keeps a fault or a transfer limit from leaking into the
    // next. The setup runs last, on top of the common files.
    MemoryFileSystem fresh;
    fresh.AddDirectory("sub");
    fresh.AddFile("camp.chl", ByteVector(kChallengeSetSize, 'c'));
    c.setup(fresh);
    ByteVector data;
    const Status status = ReadWholeFile(fresh, c.path, &data);
    EXPECT_EQ(ExitStatus(status), c.code) << c.name;
    EXPECT_EQ(status.message, OnThisSystem(c.message)) << c.name;
  }
}

TEST_F(CampaignIoTest, OnlyFilesOfTheExactSizeAreChallengeFilesOrGameExecutables) {
  // One byte less and one byte more than the right size, so a check that tests only one side fails
  // here.
  for (std::size_t size : {kChallengeSetSize - 1, kChallengeSetSize + 1}) {
    fs.AddFile("odd.chl", ByteVector(size, 0));
    ChallengeSet set;
    const Status status = ReadChallengeFile(fs, "odd.chl", &set);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_EQ(status.message, "'odd.chl' is not a challenge file: it holds " +
                                  std::to_string(size) + " bytes, not 15105");
  }
  ChallengeSet set;
  ASSERT_TRUE(ReadChallengeFile(fs, "camp.chl", &set).ok());
  // The first and the last byte, 15104 being 15105 - 1, show that the copy covers both ends of the
  // set.
  EXPECT_EQ(set.bytes[0], 'c');
  EXPECT_EQ(set.bytes[15104], 'c');

  // Again the two neighbours of the accepted size, 491805.
  for (std::size_t size : {491804u, 491806u}) {
    fs.AddFile("qbst.exe", ByteVector(size, 0));
    ByteVector exe;
    const Status status = ReadGameExecutable(fs, "qbst.exe", &exe);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_EQ(status.message, "'qbst.exe' is not the game executable: it holds " +
                                  std::to_string(size) + " bytes, not 491805");
  }
}

TEST_F(CampaignIoTest, WritesANewFileWhole) {
  const ByteVector data(kChallengeSetSize, 'n');
  ASSERT_TRUE(WriteWholeFile(fs, "sub/new.chl", data, false).ok());
  EXPECT_EQ(fs.Contents("sub/new.chl"), data);
  // A file that did not exist gets the file system's mode for new files, as there are no earlier
  // permissions to keep.
  EXPECT_EQ(fs.Find("sub/new.chl")->mode, fs.NewFileMode());
  // The complete listing also proves that no temporary file stays behind.
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"camp.chl", "sub", "sub/new.chl"}));
}

TEST_F(CampaignIoTest, ReplacesAnExistingFileOnlyWhenAsked) {
  const ByteVector data(kChallengeSetSize, 'n');
  // Without replace the call must stop before it writes, so the old bytes are compared as well as
  // the message.
  const Status refused = WriteWholeFile(fs, "camp.chl", data, false);
  EXPECT_EQ(ExitStatus(refused), 1);
  EXPECT_EQ(refused.message, "'camp.chl' exists; give --force to replace it");
  EXPECT_EQ(fs.Contents("camp.chl"), ByteVector(kChallengeSetSize, 'c'));

  // The old file has only 3 bytes, so the replacement changes its length as well as its contents,
  // while mode 0600 must survive.
  fs.AddFile("private.chl", ByteVector(3, 'p'), 0600);
  ASSERT_TRUE(WriteWholeFile(fs, "private.chl", data, true).ok());
  EXPECT_EQ(fs.Contents("private.chl"), data);
  EXPECT_EQ(fs.Find("private.chl")->mode, 0600u) << "the file keeps its permissions";

  // Asking for replacement does not override permissions: a 0444 file fails with EACCES, not with
  // the refusal's status 1, and keeps its 3 bytes.
  fs.AddFile("locked.chl", ByteVector(3, 'l'), 0444);
  const Status locked = WriteWholeFile(fs, "locked.chl", data, true);
  EXPECT_EQ(ExitStatus(locked), EACCES);
  EXPECT_EQ(locked.message,
            OnThisSystem("cannot open 'locked.chl' for writing: Permission denied (error 13)"));
  EXPECT_EQ(fs.Contents("locked.chl"), ByteVector(3, 'l'));
}

TEST_F(CampaignIoTest, ReplacesTheTargetOfALinkAndKeepsTheLink) {
  fs.AddLink("link.chl", "sub/real.chl");
  fs.AddFile("sub/real.chl", ByteVector(3, 'r'));
  const ByteVector data(kChallengeSetSize, 'n');
  ASSERT_TRUE(WriteWholeFile(fs, "link.chl", data, true).ok());
  // The link must still be a link with its old target; the new bytes belong in the file it leads
  // to.
  EXPECT_EQ(fs.Find("link.chl")->link, "sub/real.chl");
  EXPECT_EQ(fs.Contents("sub/real.chl"), data);
}

// The toolbox writes through the editor's safe replace: where no copy fits or may be made, the
// file is rewritten in place, whole, and no temporary is left.
TEST_F(CampaignIoTest, WhereNoCopyCanBeMadeTheFileIsRewrittenInPlace) {
  // The first case leaves 100 free bytes beside the 15105 of camp.chl, too few for a second copy,
  // while a rewrite of equal length needs no more room. The second denies the creation of files,
  // so no temporary can be made.
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> setup;
  } cases[] = {
      {"full disk", [](MemoryFileSystem& fs) { fs.capacity = kChallengeSetSize + 100; }},
      {"folder not writable", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kCreate, EACCES}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
