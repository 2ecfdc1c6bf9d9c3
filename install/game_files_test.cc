// Reading a campaign or a game executable whole: each failure with its number and the file
// named, the 16 MiB most read, and the one check of each one's size.
#include "install/game_files.h"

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

// Holds a folder and one campaign of the right size filled with 'c'. The table of read failures
// builds its own file system for each case instead.
class GameFilesTest : public ::testing::Test {
 protected:
  GameFilesTest() {
    fs.AddFolder("sub");
    fs.AddFile("camp.chl", ByteVector(kChallengeSetSize, 'c'));
  }
  MemoryFileSystem fs;
};

TEST_F(GameFilesTest, ReadFailuresCarryTheirNumberAndNameTheFile) {
  const struct {
    const char* name;
    // Runs once sub and camp.chl exist, so a case states only what differs from a readable
    // campaign.
    std::function<void(MemoryFileSystem&)> setup;
    std::string path;
    // 0, with an empty message, means the read must succeed. Not found and refusals give 1, a
    // failed open 103, a read that stops short 100, and other failures their errno.
    int code;
    // Passed through OnThisSystem before it is compared, since the text of a system error differs
    // between platforms.
    std::string message;
  } cases[] = {
      {"missing", [](MemoryFileSystem&) {}, "gone.chl", 1, Quoted("gone.chl") + " not found"},
      {"missing folder", [](MemoryFileSystem&) {}, "nodir/camp.chl", 103,
       "cannot open " + Quoted("nodir/camp.chl") + " for reading: No such file or directory "
       "(error 103)"},
      {"a folder", [](MemoryFileSystem&) {}, "sub", 103,
       "cannot open " + Quoted("sub") + " for reading: Is a directory (error 103)"},
      {"failing read",
       [](MemoryFileSystem& fs) {
         // A fault returns the errno to fail with, or 0 to let the operation through. Failing
         // kRead alone lets the open and the size query succeed, so the message must name the
         // read.
         fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kRead ? EIO : 0; };
       },
       "camp.chl", EIO, "cannot read " + Quoted("camp.chl") + ": Input/output error (error 5)"},
      {"reads that move nothing", [](MemoryFileSystem& fs) { fs.max_transfer = 0; }, "camp.chl", 100,
       "cannot read " + Quoted("camp.chl") + ": the file ended early (error 100)"},
      {"failing size query",
       [](MemoryFileSystem& fs) {
         // Fails before the buffer is sized or a byte is read, so the message must name the size
         // query.
         fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kSize ? EIO : 0; };
       },
       "camp.chl", EIO, "cannot get the size of " + Quoted("camp.chl") +
       ": Input/output error (error 5)"},
      {"a huge file, never read into memory",
       [](MemoryFileSystem& fs) { fs.AddFile("huge.chl", ByteVector((16 << 20) + 1, 0)); },
       "huge.chl", 1,
       Quoted("huge.chl") + " is too large (16777217 bytes) to be a campaign or a game executable"},
      {"a read-only file is read", [](MemoryFileSystem& fs) {
         // Mode 0444 has no write bit, so this passes only while the file is opened and locked
         // without asking for write access.
         fs.AddFile("ro.chl", ByteVector(kChallengeSetSize, 'c'), 0444);
       },
       "ro.chl", 0, ""},
      {"an unreadable file", [](MemoryFileSystem& fs) {
         // Mode 0200 can be written but not read, so the open itself fails, which gives 103 and
         // not the errno.
         fs.AddFile("wo.chl", ByteVector(kChallengeSetSize, 'c'), 0200);
       },
       "wo.chl", 103, "cannot open " + Quoted("wo.chl") +
       " for reading: Permission denied (error 103)"},
  };
  for (const auto& c : cases) {
    // A new file system for each case: a fault or a max_transfer of 0 stays set, and would make
    // the cases after it fail too.
    MemoryFileSystem fresh;
    fresh.AddFolder("sub");
    fresh.AddFile("camp.chl", ByteVector(kChallengeSetSize, 'c'));
    c.setup(fresh);
    ByteVector data;
    const Status status = ReadWholeFile(fresh, c.path, &data);
    EXPECT_EQ(ExitStatus(status), c.code) << c.name;
    EXPECT_EQ(status.message, OnThisSystem(c.message)) << c.name;
  }
}

TEST_F(GameFilesTest, OnlyFilesOfTheExactSizeAreChallengeFilesOrGameExecutables) {
  // One byte to each side, 15104 and 15106. The editor would load 15106, but ReadChallengeFile
  // defaults to kExact, so both get the same refusal and no note is needed.
  for (std::size_t size : {kChallengeSetSize - 1, kChallengeSetSize + 1}) {
    fs.AddFile("odd.chl", ByteVector(size, 0));
    ChallengeSet set;
    const Status status = ReadChallengeFile(fs, "odd.chl", &set);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_EQ(status.message, Quoted("odd.chl") + " is not a challenge file: it holds " +
                                  std::to_string(size) + " bytes, not 15105");
  }
  ChallengeSet set;
  ASSERT_TRUE(ReadChallengeFile(fs, "camp.chl", &set).ok());
  // The first and last bytes, 0 and 15104, show that the copy covers the whole campaign.
  EXPECT_EQ(set.bytes[0], 'c');
  EXPECT_EQ(set.bytes[15104], 'c');

  for (std::size_t size : {491804u, 491806u}) {
    fs.AddFile("qbst.exe", ByteVector(size, 0));
    ByteVector exe;
    const Status status = ReadGameExecutable(fs, "qbst.exe", &exe);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_EQ(status.message, Quoted("qbst.exe") + " is not the game executable: it holds " +
                                  std::to_string(size) + " bytes, not 491805");
  }
}

// A challenge file is 15105 bytes; the editor also opens one of up to 30209, of which it
// takes the first 15105; quibpatch only the first kind.
TEST(CampaignFitTest, TheSizesOfAChallengeFile) {
  // Each limit is tried from both sides. The last size taken, 30209, is one byte short of two
  // campaigns (2 x 15105 = 30210), and the size of a game executable must not pass as a campaign.
  const struct {
    std::uint64_t size;
    CampaignFit fit;
  } cases[] = {
      {0, CampaignFit::kNone},       {15104, CampaignFit::kNone},  {15105, CampaignFit::kExact},
      {15106, CampaignFit::kLonger}, {30209, CampaignFit::kLonger}, {30210, CampaignFit::kNone},
      {491805, CampaignFit::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(CampaignFitOf(c.size), c.fit) << c.size;

  // 95 bytes past the campaign, a length on which the two CampaignSize values disagree: kExact
  // refuses it, kAsTheEditor takes it with a note.
  const ByteVector longer(15200, 'l');
  for (const CampaignSize sizes : {CampaignSize::kExact, CampaignSize::kAsTheEditor}) {
    ChallengeSet set;
    std::string note;
    const Status status = CampaignFromBytes(Quoted("long.chl"), longer, sizes, &set, &note);
    if (sizes == CampaignSize::kExact) {
      EXPECT_EQ(status.message, Quoted("long.chl") + " is not a challenge file: it holds 15200 "
                                       "bytes, not 15105");
      // A refusal says everything in its status, so the note must stay untouched.
      EXPECT_EQ(note, "");
      continue;
    }
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(note, Quoted("long.chl") + " holds 15200 bytes: the 95 past its first 15105 are "
                           "ignored, as quibtask ignores them");
    // The last byte of the campaign comes from the longer data, and the 95 after it have no place
    // in the set.
    EXPECT_EQ(set.bytes[15104], 'l');
  }
}

TEST(GameSizeTest, OnlyTheGamesSizeIsTaken) {
  EXPECT_TRUE(CheckGameSize(Quoted("qbst.exe"), 491805).ok());
  // Only a number is checked, so no file is needed. 16777217 is over the most that is read whole,
  // yet here it gets the executable's refusal and not the "too large" one.
  for (const std::uint64_t size : {0ull, 491804ull, 491806ull, 16777217ull}) {
    // The name goes into the message as given, without added quotes, so a source that is not a
    // file can be named too.
    const Status status = CheckGameSize("standard input", size);
    EXPECT_TRUE(status.is(StatusKind::kRefusal));
    EXPECT_EQ(status.message, "standard input is not the game executable: it holds " +
                                  std::to_string(size) + " bytes, not 491805");
  }
}

}  // namespace
}  // namespace quib
