// Locks on the real file system: the exclusive and the shared kind between two open files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "testing/disk_fixture.h"

namespace quib {
namespace {

using FileLockDiskTest = RealDiskTest;

TEST_F(FileLockDiskTest, AnExclusiveLockStopsSharedOnesAndSharedOnesStopIt) {
  Put("camp.chl");
  std::unique_ptr<File> a;
  std::unique_ptr<File> b;
  // Two separate opens of one path, so that a and b count as different holders although one
  // process has both.
  ASSERT_TRUE(fs_.OpenForReading(Path("camp.chl"), &a).ok());
  ASSERT_TRUE(fs_.OpenForReading(Path("camp.chl"), &b).ok());
  ASSERT_TRUE(a->LockShared(false).ok());
  EXPECT_TRUE(b->LockShared(false).ok());
  // b gives up its own shared lock first, so the refusal that follows can come only from the one a
  // still holds.
  ASSERT_TRUE(b->Unlock().ok());
  const Status refused = b->Lock(false);
  EXPECT_TRUE(fs_.Means(refused.error, FileCondition::kLockHeld)) << refused.message;
  ASSERT_TRUE(a->Unlock().ok());
  // The roles turn round: b gets the exclusive lock, though opened only for reading, once a holds
  // nothing.
  ASSERT_TRUE(b->Lock(false).ok());
  const Status reader = a->LockShared(false);
  EXPECT_TRUE(fs_.Means(reader.error, FileCondition::kLockHeld)) << reader.message;
  ASSERT_TRUE(a->Close().ok());
  ASSERT_TRUE(b->Close().ok());
}

}  // namespace
}  // namespace quib
