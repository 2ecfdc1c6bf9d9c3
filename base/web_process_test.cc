// The browser's process from the module's start, before any program's main: a new file gets
// rw-r--r--, and a campaign saved as a new file through the real file layer opens again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

TEST(WebProcessTest, ANewFileIsTheOwnersToReadAndWriteFromTheStart) {
  FileSystem& fs = RealFileSystem();
  EXPECT_EQ(fs.NewFileMode(), 0644u);
  const TemporaryFolder folder("quib-web-process");
  const std::string path = folder.utf8() + "/camp.chl";
  const std::vector<std::uint8_t> bytes(15105, 0x41);
  const Status saved = ReplaceFile(fs, path, bytes, "quibtask");
  ASSERT_TRUE(saved.ok()) << saved.message;
  std::unique_ptr<File> file;
  const Status opened = fs.OpenExisting(path, &file);
  ASSERT_TRUE(opened.ok()) << opened.message;
  FileInfo info;
  ASSERT_TRUE(file->Info(&info).ok());
  EXPECT_EQ(info.mode & 07777, 0644u);
  EXPECT_EQ(info.size, bytes.size());
  EXPECT_TRUE(file->Close().ok());
}

}  // namespace
}  // namespace quib
