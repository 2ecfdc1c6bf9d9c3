// The real file layer's lock on a scratch folder against another open file and another
// process: what serialises two installs.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "testing/disk_fixture.h"

namespace quib {
namespace {

using LockAcrossProcessesDiskTest = RealDiskTest;

TEST_F(LockAcrossProcessesDiskTest, ALockExcludesEveryOtherOpenFileUntilClosed) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs_.CreateNew(Path("qbst.exe"), 0644, &file).ok());
  ASSERT_TRUE(file->Close().ok());
  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  ASSERT_TRUE(fs_.OpenExisting(Path("qbst.exe"), &first).ok());
  ASSERT_TRUE(fs_.OpenExisting(Path("qbst.exe"), &second).ok());
  ASSERT_TRUE(first->Lock(false).ok());
  EXPECT_EQ(second->Lock(false).error, EWOULDBLOCK);
  // Another process waits until the first closes its file. (The copies of the two descriptors
  // it inherits share their locks, so it closes them first.)
  const pid_t child = ::fork();
  if (child == 0) {
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    std::unique_ptr<File> third;
    const bool ok = fs_.OpenExisting(Path("qbst.exe"), &third).ok() && third->Lock(true).ok();
    std::_Exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(first->Close().ok());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(second->Lock(false).ok());
  ASSERT_TRUE(second->Close().ok());
}

}  // namespace
}  // namespace quib
