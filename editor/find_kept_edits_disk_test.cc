// The next start's look for kept edits on the real file system, which goes by the times the
// file system keeps for each file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "base/file_system.h"
#include "editor/kept_edits.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The next start goes by the times the real disk keeps: the file written last is the newest,
// though numbered lowest.
TEST(FindKeptEditsOnDiskTest, TheNewestIsTheOneWrittenLast) {
  const TemporaryFolder temporary("quib-kept-edits");
  const std::string folder = temporary.utf8();
  const std::string whole(15105, 'x');  // a whole campaign
  WriteText(folder + "/camp.chl.save.3", whole);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteText(folder + "/camp.chl.save", whole);
  const FoundKeptEdits found = FindKeptEdits(RealFileSystem(), folder + "/camp.chl");
  EXPECT_EQ(found.count, 2);
  EXPECT_EQ(found.newest, folder + "/camp.chl.save");
}

}  // namespace
}  // namespace quib
