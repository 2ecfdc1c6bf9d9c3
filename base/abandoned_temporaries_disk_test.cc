// What a remover of abandoned temporaries takes from a real POSIX folder and leaves: the
// temporaries no open file holds locked, never one held, a FIFO, a link or another name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "testing/disk_fixture.h"

namespace quib {
namespace {

using AbandonedTemporariesDiskTest = RealDiskTest;

TEST_F(AbandonedTemporariesDiskTest, OnlyTemporariesNoOneHoldsAreRemoved) {
  const std::string prefix = Path(".quibtask-save");
  std::string held_name;
  std::unique_ptr<File> held;
  ASSERT_TRUE(CreateHeldTemporary(fs_, prefix, 0600, &held_name, &held).ok());
  std::string left_name;
  std::unique_ptr<File> left;
  ASSERT_TRUE(CreateHeldTemporary(fs_, prefix, 0600, &left_name, &left).ok());
  ASSERT_TRUE(left->Close().ok());  // as a killed run leaves it
  Put(".quibtask-save.aB3dE5");      // a killed run's, by another build
  // A FIFO must not block the remover, and stays; so do a link and other names.
  ASSERT_EQ(::mkfifo(Path(".quibtask-save.fifo01").c_str(), 0600), 0);
  Put("camp.chl");
  ASSERT_EQ(::symlink("camp.chl", Path(".quibtask-save.link01").c_str()), 0);
  Put(".quibtask-save.aB3dE5.old");
  RemoveAbandonedTemporaries(fs_, folder_.utf8(), ".quibtask-save");
  EXPECT_TRUE(std::filesystem::exists(held_name));
  EXPECT_FALSE(std::filesystem::exists(left_name));
  EXPECT_FALSE(std::filesystem::exists(Path(".quibtask-save.aB3dE5")));
  for (const char* name : {".quibtask-save.fifo01", ".quibtask-save.link01", "camp.chl",
                           ".quibtask-save.aB3dE5.old"}) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Path(name)))) << name;
  }
  ASSERT_TRUE(held->Close().ok());
}

}  // namespace
}  // namespace quib
