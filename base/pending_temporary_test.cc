// RemovePendingTemporary and the RemovableName under it on the real file system, in a folder
// whose name is not ASCII: what a way out that ends the process in the middle of a save
// removes, and that it removes nothing before or after a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "testing/flush_hook_file_system.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

namespace fsys = std::filesystem;
using ByteVector = std::vector<std::uint8_t>;

// A UTF-8 name as the C++ library takes it on every system.
fsys::path Native(const std::string& utf8) {
  return fsys::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fsys::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

ByteVector ReadBytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fsys::directory_iterator(Native(folder))) {
    names.push_back(Utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PendingTemporaryTest : public ::testing::Test {
 protected:
  // A folder of its own, "Mäps", inside the test's temporary folder.
  void SetUp() override {
    ASSERT_TRUE(fsys::create_directory(Native(folder_)));
    std::ofstream(Native(file_), std::ios::binary) << "old bytes";
  }

  TemporaryFolder temporary_{"quib-pending"};
  std::string folder_ = temporary_.utf8() + "/M\xC3\xA4ps";
  std::string file_ = folder_ + "/camp.chl";
};

TEST_F(PendingTemporaryTest, RemovesTheCopyOfASaveUnderWay) {
  std::vector<std::string> during;
  FlushHookFileSystem fs([&] {
    EXPECT_EQ(Names(folder_).size(), 2u);  // camp.chl and the new copy beside it
    RemovePendingTemporary();
    during = Names(folder_);
  });
  const ByteVector data = {'n', 'e', 'w'};
  // The copy is gone under the save, so its rename fails: the file keeps its old bytes.
  const Status status = ReplaceFile(fs, file_, data, "quibtask");
  EXPECT_FALSE(status.ok()) << status.message;
#ifdef _WIN32
  // Windows lists a removed file's name until its last handle is closed (the save's, here;
  // the process's end, on a way out).
  EXPECT_EQ(during.size(), 2u);
#else
  EXPECT_EQ(during, std::vector<std::string>{"camp.chl"});
#endif
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"camp.chl"});
  const ByteVector old = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
  EXPECT_EQ(ReadBytes(file_), old);
}

TEST_F(PendingTemporaryTest, RemovesNothingBeforeOrAfterASave) {
  RemovePendingTemporary();  // no save yet
  const ByteVector data = {'n', 'e', 'w'};
  ASSERT_TRUE(ReplaceFile(RealFileSystem(), file_, data, "quibtask").ok());
  RemovePendingTemporary();  // the save is over: its copy is the file now
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"camp.chl"});
  EXPECT_EQ(ReadBytes(file_), data);

  // Nor is a file that takes the name of an earlier save's copy after that save.
  std::string kept_name;
  FlushHookFileSystem watching([&] { kept_name = Names(folder_).front(); });  // ".quibtask-save...."
  const Status watched = ReplaceFile(watching, file_, data, "quibtask");
  ASSERT_TRUE(watched.ok()) << watched.message;
  ASSERT_EQ(kept_name.rfind(".quibtask-save", 0), 0u) << kept_name;
  std::ofstream(Native(folder_ + "/" + kept_name)) << "someone else's";
  RemovePendingTemporary();
  EXPECT_TRUE(fsys::exists(Native(folder_ + "/" + kept_name)));
}

TEST_F(PendingTemporaryTest, ARemovableNameRemovesThatNameWithItsTail) {
  FileSystem& fs = RealFileSystem();
  std::unique_ptr<File> made;
  ASSERT_TRUE(fs.CreateNew(file_ + ".save.7", 0644, &made).ok());
  ASSERT_TRUE(made->Close().ok());
  RemovableName name;
  EXPECT_FALSE(name.prepared());
  EXPECT_TRUE(fs.Means(name.Remove(), FileCondition::kNoEntry));  // nothing prepared
  ASSERT_TRUE(name.Prepare(file_ + ".save"));
  EXPECT_TRUE(fs.Means(name.Remove(), FileCondition::kNoEntry));  // FILE.save is not there
  EXPECT_EQ(name.Remove(".7"), 0);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"camp.chl"});
  name.Forget();
  EXPECT_FALSE(name.prepared());
  EXPECT_FALSE(name.Prepare(std::string(RemovableName::kMostBytes + 1, 'c')));
  EXPECT_FALSE(name.Prepare(""));
}

}  // namespace
}  // namespace quib
