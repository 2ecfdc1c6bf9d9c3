// The Windows layer's held temporaries and a save over a file another handle keeps open, on the
// real disk (under Wine in the tests of the Windows build); its locks are the file seam's
// contract's (testing/file_system_contract.h).
#include <windows.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA: the name below is quib::ReplaceFile

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "base/replace_file.h"
#include "testing/disk_fixture.h"

namespace quib {
namespace {

namespace fsys = std::filesystem;

using Win32FileLockTest = RealDiskTest;

TEST_F(Win32FileLockTest, OnlyTemporariesNoOneHoldsAreRemoved) {
  std::string held_name;
  std::unique_ptr<File> held;
  ASSERT_TRUE(CreateHeldTemporary(fs_, Path(".quibtask-save"), 0600, &held_name, &held).ok());
  std::string left_name;
  std::unique_ptr<File> left;
  ASSERT_TRUE(CreateHeldTemporary(fs_, Path(".quibtask-save"), 0600, &left_name, &left).ok());
  ASSERT_TRUE(left->Close().ok());
  Put(".quibtask-save.keep.txt", "not a temporary");
  RemoveAbandonedTemporaries(fs_, folder_.utf8(), ".quibtask-save");
  EXPECT_TRUE(fsys::exists(held_name));
  EXPECT_FALSE(fsys::exists(left_name));
  EXPECT_TRUE(fsys::exists(folder_.path() / ".quibtask-save.keep.txt"));
  ASSERT_TRUE(held->Close().ok());
}

// The editor keeps the loaded file open until the save: the rename over it still goes through,
// and the file kept open afterwards is the new one.
// No handle of the save itself stays on the old file through the rename, which Windows would
// refuse, turning every save into a rewrite in place.
TEST_F(Win32FileLockTest, ASaveReplacesTheFileByItsCopy) {
  Put("camp.chl", "old bytes");
  FileInfo before;
  ASSERT_TRUE(fs_.Stat(Path("camp.chl"), &before).ok());
  const std::string text = "new bytes!";
  const std::vector<std::uint8_t> data(text.begin(), text.end());
  ASSERT_TRUE(ReplaceFile(fs_, Path("camp.chl"), data, "quibtask").ok());
  FileInfo after;
  ASSERT_TRUE(fs_.Stat(Path("camp.chl"), &after).ok());
  EXPECT_NE(before.inode, after.inode);
}

TEST_F(Win32FileLockTest, ASaveReplacesAFileKeptOpenByCopy) {
  Put("camp.chl", "old bytes");
  FileIdentity identity;
  ASSERT_TRUE(IdentifyFile(fs_, Path("camp.chl"), &identity).ok());
  const std::uint64_t old_inode = identity.file.inode;
  std::unique_ptr<File> loaded;
  ASSERT_TRUE(fs_.OpenExisting(Path("camp.chl"), &loaded).ok());
  identity.held = std::move(loaded);
  const std::string text = "new bytes!";
  const std::vector<std::uint8_t> data(text.begin(), text.end());
  ASSERT_TRUE(ReplaceFile(fs_, Path("camp.chl"), &identity, data, "quibtask").ok());
  EXPECT_EQ(Get("camp.chl"), text);
  ASSERT_NE(identity.held, nullptr);
  FileInfo held;
  FileInfo now;
  ASSERT_TRUE(identity.held->Info(&held).ok());
  ASSERT_TRUE(fs_.Stat(Path("camp.chl"), &now).ok());
  EXPECT_EQ(held.inode, now.inode);
  EXPECT_NE(now.inode, old_inode);  // replaced by the copy, not rewritten in place
  identity.held.reset();
}

}  // namespace
}  // namespace quib
