// The rename that never replaces on the real disk, through the layer and through the
// signal-safe call: a free name is taken, a name held by a file, a folder or a link is the
// layer's kExists and both names stay as they were. Run also with the system's own rename
// refused (strace), so that each fallback is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "base/file_system.h"

namespace quib {
namespace {

namespace fsys = std::filesystem;

std::string Read(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fsys::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class RenameNoReplaceDiskTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A folder of this run's own: test programs run at once.
    std::random_device random;
    do {
      folder_ = fsys::temp_directory_path() /
                ("quib-rename-noreplace-" + std::to_string(random()) + std::to_string(random()));
    } while (!fsys::create_directory(folder_));
  }
  void TearDown() override { fsys::remove_all(folder_); }

  // Through the layer (false) or the signal-safe call (true); 0 or the layer's number.
  int Rename(const fsys::path& from, const fsys::path& to) {
    if (GetParam()) return RenameNoReplaceNow(from.string().c_str(), to.string().c_str());
    return fs_.RenameNoReplace(from.string(), to.string()).error;
  }

  FileSystem& fs_ = RealFileSystem();
  fsys::path folder_;
};

TEST_P(RenameNoReplaceDiskTest, AFreeNameIsTaken) {
  Write(folder_ / "new", "new bytes");
  EXPECT_EQ(Rename(folder_ / "new", folder_ / "camp.chl.save"), 0);
  EXPECT_EQ(Read(folder_ / "camp.chl.save"), "new bytes");
  EXPECT_FALSE(fsys::exists(folder_ / "new"));
}

TEST_P(RenameNoReplaceDiskTest, ATakenNameIsNeverReplaced) {
  Write(folder_ / "outside", "outside");
  const struct {
    const char* name;
    const char* kind;  // "file", "folder", "link", "dangling"
  } cases[] = {{"a file", "file"}, {"a folder", "folder"}, {"a link", "link"},
               {"a dangling link", "dangling"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fsys::path taken = folder_ / "camp.chl.save";
    fsys::remove_all(taken);
    const std::string kind = c.kind;
    std::error_code made;
    if (kind == "file") Write(taken, "earlier");
    if (kind == "folder") fsys::create_directory(taken);
    if (kind == "link") fsys::create_symlink(folder_ / "outside", taken, made);
    if (kind == "dangling") fsys::create_symlink(folder_ / "nowhere", taken, made);
    if (made) continue;  // no symbolic links here
    Write(folder_ / "new", "new bytes");
    const int error = Rename(folder_ / "new", taken);
    EXPECT_TRUE(fs_.Means(error, FileCondition::kExists)) << error;
    EXPECT_EQ(Read(folder_ / "new"), "new bytes");
    if (kind == "file") EXPECT_EQ(Read(taken), "earlier");
    if (kind == "folder") EXPECT_TRUE(fsys::is_directory(fsys::symlink_status(taken)));
    if (kind == "link" || kind == "dangling") {
      EXPECT_TRUE(fsys::is_symlink(fsys::symlink_status(taken)));
    }
    EXPECT_EQ(Read(folder_ / "outside"), "outside");
    EXPECT_FALSE(fsys::exists(folder_ / "nowhere"));
  }
}

TEST_P(RenameNoReplaceDiskTest, AMissingFileIsNotFound) {
  const int error = Rename(folder_ / "absent", folder_ / "camp.chl.save");
  EXPECT_TRUE(fs_.Means(error, FileCondition::kNoEntry)) << error;
  EXPECT_FALSE(fsys::exists(fsys::symlink_status(folder_ / "camp.chl.save")));
}

INSTANTIATE_TEST_SUITE_P(LayerAndSignalSafeCall, RenameNoReplaceDiskTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SignalSafe" : "Layer"; });

}  // namespace
}  // namespace quib
