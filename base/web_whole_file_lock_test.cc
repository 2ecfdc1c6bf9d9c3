// The browser's locks between open files where a wait could never end: nothing else runs while
// the module waits, so a lock another open file of this module holds fails the wait at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

TEST(WebWholeFileLockTest, AWaitForALockHeldHereFailsInsteadOfHanging) {
  FileSystem& fs = RealFileSystem();
  const TemporaryFolder folder("quib-web-lock");
  const std::string path = folder.utf8() + "/qbst.exe";
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.CreateNew(path, 0644, &file).ok());
  ASSERT_TRUE(file->Close().ok());
  std::unique_ptr<File> holder;
  std::unique_ptr<File> waiter;
  ASSERT_TRUE(fs.OpenExisting(path, &holder).ok());
  ASSERT_TRUE(fs.OpenExisting(path, &waiter).ok());
  ASSERT_TRUE(holder->Lock(false).ok());
  EXPECT_EQ(waiter->Lock(true).error, EDEADLK);
  EXPECT_EQ(waiter->LockShared(true).error, EDEADLK);
  const Status bounded = waiter->LockWithin(30);
  EXPECT_TRUE(fs.Means(bounded.error, FileCondition::kLockHeld)) << bounded.message;
  // Released by the close, as flock's are: the wait then takes it.
  ASSERT_TRUE(holder->Close().ok());
  EXPECT_TRUE(waiter->Lock(true).ok());
  ASSERT_TRUE(waiter->Close().ok());
}

}  // namespace
}  // namespace quib
