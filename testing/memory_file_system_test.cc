#include "testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "testing/byte_patterns.h"
#include "testing/file_system_contract.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// The double answers the file seam's contract as the real layers do.
INSTANTIATE_TEST_SUITE_P(Memory, FileSystemContractTest,
                         ::testing::Values(FileSystemContractRow{
                             "the in-memory double",
                             MemoryScratch,
                             {{"ABoundedLockWaitGivesUpAtItsBound",
                               "one thread cannot wait: the wait fails with EDEADLK at once, so "
                               "that a test of a caller that waits again and again ends"}}}));

class MemoryFileSystemTest : public ::testing::Test {
 protected:
  MemoryFileSystemTest() {
    fs.AddFolder("sub");
    fs.AddFolder("ro", 0555);
    fs.AddFile("camp.chl", Pattern(15, 0, 1));
    fs.AddFile("sub/camp.chl", Pattern(7, 0, 1));
  }

  std::unique_ptr<File> Open(const std::string& path) {
    std::unique_ptr<File> file;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a pointer cannot do. After a failure the test runs on.
    const Status status = fs.OpenExisting(path, &file);
    EXPECT_TRUE(status.ok()) << path << ": " << status.message;
    return file;
  }

  MemoryFileSystem fs;
};

// Turned off as for root, permissions no longer stop an open, but a file with no write bit
// at all is still no file to write, as on the real layer.
TEST_F(MemoryFileSystemTest, PermissionsApplyUnlessTurnedOff) {
  const struct {
    unsigned mode;
    bool writable_enforced;
    bool writable_as_root;
  } cases[] = {
      {0644, true, true},
      {0020, false, true},  // someone else's write bit
      {0444, false, false},
      {0000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fs.AddFile("file.chl", Pattern(3, 0, 1), c.mode);
    std::unique_ptr<File> file;
    fs.enforce_permissions = true;
    EXPECT_EQ(fs.OpenExisting("file.chl", &file).ok(), c.writable_enforced);
    fs.enforce_permissions = false;
    const Status status = fs.OpenExisting("file.chl", &file);
    EXPECT_EQ(status.ok(), c.writable_as_root);
    if (!c.writable_as_root) {
      EXPECT_EQ(status.error, EACCES);
    }
    EXPECT_TRUE(fs.OpenForReading("file.chl", &file).ok());
  }
}

TEST_F(MemoryFileSystemTest, TransfersFallShortWithoutErrorAboveTheLimit) {
  fs.max_transfer = 4;
  auto file = Open("camp.chl");
  // The 0xFF filler shows where the read stopped: four bytes arrive and the fifth stays untouched.
  ByteVector out(10, 0xFF);
  std::size_t got = 0;
  ASSERT_TRUE(file->ReadAt(2, out, &got).ok());
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(ByteVector(out.begin(), out.begin() + 5), (ByteVector{2, 3, 4, 5, 0xFF}));
  ASSERT_TRUE(file->ReadAt(14, out, &got).ok());  // the end of the file comes first
  EXPECT_EQ(got, 1u);
  ASSERT_TRUE(file->ReadAt(15, out, &got).ok());
  EXPECT_EQ(got, 0u);

  std::size_t put = 0;
  ASSERT_TRUE(file->WriteAt(0, ByteVector(10, 0xAB), &put).ok());
  EXPECT_EQ(put, 4u);
  EXPECT_EQ(fs.Contents("camp.chl")[3], 0xAB);
  EXPECT_EQ(fs.Contents("camp.chl")[4], 4);
  // The log keeps the length asked for, 10, and not the 4 or fewer bytes moved.
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open camp.chl", "read camp.chl 2 10",
                                              "read camp.chl 14 10", "read camp.chl 15 10",
                                              "write camp.chl 0 10"}));
}

TEST_F(MemoryFileSystemTest, CapacityLimitsGrowthOnly) {
  fs.capacity = 15 + 7 + 5;  // five bytes of room
  auto file = Open("camp.chl");
  std::size_t put = 0;
  // Inside the file nothing grows: a full disk does not matter.
  ASSERT_TRUE(file->WriteAt(0, ByteVector(15, 1), &put).ok());
  EXPECT_EQ(put, 15u);
  // Growing by 8 writes what fits (5 of the new bytes), the next write gets ENOSPC.
  ASSERT_TRUE(file->WriteAt(10, ByteVector(13, 2), &put).ok());
  // From offset 10, five bytes overwrite 10 to 14 and five more fill the room left, up to size 20.
  // The last three of the 13 are dropped without an error.
  EXPECT_EQ(put, 10u);
  EXPECT_EQ(fs.Contents("camp.chl").size(), 20u);
  const Status full = file->WriteAt(20, ByteVector(1, 3), &put);
  EXPECT_EQ(full.error, ENOSPC);
  EXPECT_EQ(put, 0u);
  // Shrinking a file makes room again.
  ASSERT_TRUE(file->Truncate(19).ok());
  ASSERT_TRUE(file->WriteAt(19, ByteVector(1, 3), &put).ok());
  EXPECT_EQ(put, 1u);
}

TEST_F(MemoryFileSystemTest, FaultHookFailsExactlyTheChosenOperation) {
  fs.fault = [](FileOp op, const std::string& path) {
    return op == FileOp::kRead && path == "sub/camp.chl" ? EIO : 0;
  };
  auto other = Open("camp.chl");
  auto file = Open("sub/camp.chl");
  ByteVector out(7);
  // Starts at 99 so that the 0 checked below must come from the failed read itself.
  std::size_t got = 99;
  std::uint64_t size = 0;
  EXPECT_TRUE(file->Size(&size).ok());
  const Status failed = file->ReadAt(0, out, &got);
  EXPECT_EQ(failed.error, EIO);
  EXPECT_EQ(failed.message, OnThisSystem("Input/output error"));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(other->ReadAt(0, out, &got).ok());
  EXPECT_EQ(fs.log.back(), "read camp.chl 0 7");

  // A failed open gives no file; a closed file refuses every operation.
  fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kOpen ? EMFILE : 0; };
  std::unique_ptr<File> none;
  EXPECT_EQ(fs.OpenExisting("camp.chl", &none).error, EMFILE);
  EXPECT_EQ(none, nullptr);
  fs.fault = nullptr;
  ASSERT_TRUE(other->Close().ok());
  EXPECT_EQ(other->Size(&size).error, EBADF);
  EXPECT_EQ(other->Close().error, EBADF);
}

// What the contract cannot show on the real disk as root: a folder without its write bit takes
// no new name and gives none up; a folder with it, on the way, takes them.
TEST_F(MemoryFileSystemTest, AFolderWithoutItsWriteBitTakesNoNewName) {
  std::string path;
  std::unique_ptr<File> file;
  EXPECT_EQ(fs.Rename("sub/camp.chl", "ro/x.chl").error, EACCES);
  EXPECT_EQ(fs.RenameNoReplace("sub/camp.chl", "ro/x.chl").error, EACCES);
  EXPECT_EQ(fs.CreateTemporary("ro/new.chl", 0644, &path, &file).error, EACCES);
  EXPECT_EQ(fs.CreateNew("ro/record", 0600, &file).error, EACCES);
  fs.AddFile("ro/camp.chl", Pattern(2, 0, 1));
  EXPECT_EQ(fs.Rename("ro/camp.chl", "sub/x.chl").error, EACCES);
  EXPECT_EQ(fs.Paths(),
            (std::vector<std::string>{"camp.chl", "ro", "ro/camp.chl", "sub", "sub/camp.chl"}));
  fs.enforce_permissions = false;  // as root
  ASSERT_TRUE(fs.Rename("sub/camp.chl", "ro/x.chl").ok());
  EXPECT_EQ(fs.Contents("ro/x.chl"), Pattern(7, 0, 1));
}

// One thread cannot wait for a lock another open file holds; the double tells which files are
// locked, and a file dropped unclosed is no longer one of them.
TEST_F(MemoryFileSystemTest, AWaitForALockHeldElsewhereCannotEnd) {
  std::unique_ptr<File> first = Open("camp.chl");
  std::unique_ptr<File> second = Open("camp.chl");
  ASSERT_TRUE(first->Lock(false).ok());
  EXPECT_TRUE(fs.Locked("camp.chl"));
  EXPECT_EQ(second->Lock(true).error, EDEADLK);
  EXPECT_EQ(second->LockShared(true).error, EDEADLK);
  EXPECT_EQ(second->LockWithin(1000).error, EDEADLK);
  first.reset();
  EXPECT_FALSE(fs.Locked("camp.chl"));
  ASSERT_TRUE(second->LockShared(false).ok());
  EXPECT_EQ(fs.SharedLocks("camp.chl"), 1u);
  ASSERT_TRUE(fs.Rename("camp.chl", "moved.chl").ok());  // the lock goes with the file
  EXPECT_EQ(fs.SharedLocks("camp.chl"), 0u);
  EXPECT_EQ(fs.SharedLocks("moved.chl"), 1u);
  EXPECT_EQ(fs.log.back(), "rename camp.chl moved.chl");
  ASSERT_TRUE(second->Close().ok());
  EXPECT_EQ(fs.log.back(), "close camp.chl");  // logged by the name it was opened by
  EXPECT_EQ(fs.SharedLocks("moved.chl"), 0u);
}

}  // namespace
}  // namespace quib
