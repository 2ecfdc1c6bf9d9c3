// The real file layer's exclusive create and folder listing, on a scratch folder: the
// operations the install stands on to find the game and keep its undo record.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

// GoogleTest builds the fixture anew for each test, so each has a TemporaryFolder object of its
// own. Members are initialized in declaration order: folder_ must stay above dir_, which reads its
// path.
class FileLayerDiskTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_ + "/" + name; }

  TemporaryFolder folder_{"quib-file-layer"};
  std::string dir_ = folder_.utf8();
  FileSystem& fs_ = RealFileSystem();
};

TEST_F(FileLayerDiskTest, CreateNewMakesOnlyANewFileAndNeverFollowsALink) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs_.CreateNew(At("record"), 0640, &file).ok());
  // Starts at 1 so that a Size that stored nothing would fail the check.
  std::uint64_t size = 1;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 0u);
  const std::uint8_t byte = 7;
  EXPECT_TRUE(WriteFully(*file, 0, std::span(&byte, 1)).ok());
  ASSERT_TRUE(file->Close().ok());
  FileInfo info;
  ASSERT_TRUE(fs_.Stat(At("record"), &info).ok());
  // The mask is 0137, the bits outside 0640. A umask of 077 leaves 0600, which passes too.
  EXPECT_EQ(info.mode & 0777 & ~0640u, 0u);  // the umask may take bits, never add them

  std::unique_ptr<File> again;
  EXPECT_EQ(fs_.CreateNew(At("record"), 0644, &again).error, EEXIST);
  // The link's target is absent, so a create that followed the link would make elsewhere; the
  // existence check below would show it.
  ASSERT_EQ(::symlink("elsewhere", At("dangling").c_str()), 0);
  EXPECT_EQ(fs_.CreateNew(At("dangling"), 0644, &again).error, EEXIST);
  EXPECT_FALSE(std::filesystem::exists(At("elsewhere")));
  EXPECT_EQ(fs_.CreateNew(At("nodir/record"), 0644, &again).error, ENOENT);
}

TEST_F(FileLayerDiskTest, ListDirectoryGivesEveryNameButDotAndDotDot) {
  // The stale entry proves that a listing replaces what the vector held, even when the folder is
  // empty.
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(fs_.ListDirectory(dir_, &names).ok());
  EXPECT_TRUE(names.empty());
  for (const char* name : {"QBST.EXE", "qbst.exe.undo", "sub"}) {
    std::unique_ptr<File> file;
    if (std::string(name) == "sub") {
      std::filesystem::create_directory(At(name));
    } else {
      ASSERT_TRUE(fs_.CreateNew(At(name), 0644, &file).ok());
      ASSERT_TRUE(file->Close().ok());
    }
  }
  ASSERT_TRUE(fs_.ListDirectory(dir_, &names).ok());
  // The listing comes in no fixed order. Sorting by bytes puts upper case first, so QBST.EXE
  // leads.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QBST.EXE", "qbst.exe.undo", "sub"}));
  EXPECT_EQ(fs_.ListDirectory(At("none"), &names).error, ENOENT);
}

}  // namespace
}  // namespace quib
