// The temporary folder of the disk tests: new and empty for each test, and gone with all it
// held at the end, a folder inside whose permissions were taken included.
#include "testing/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quib {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFolderTest, EachIsNewEmptyAndUnderTheTemporaryFolder) {
  const TemporaryFolder first("quib-fixture");
  const TemporaryFolder second("quib-fixture");
  EXPECT_NE(first.path(), second.path());
  for (const TemporaryFolder* folder : {&first, &second}) {
    EXPECT_TRUE(fs::is_directory(folder->path()));
    EXPECT_TRUE(fs::is_empty(folder->path()));
    // (Under Wine fs::equivalent tells no folders apart: the names are compared.)
    EXPECT_EQ(folder->path().parent_path(), (fs::temp_directory_path() / "x").parent_path());
    const std::string name = folder->path().filename().string();
    EXPECT_EQ(name.rfind("quib-fixture-", 0), 0u) << name;
    EXPECT_EQ(folder->utf8(), folder->path().string());  // ASCII: the same text either way
  }
}

TEST(TemporaryFolderTest, IsRemovedWithAllItHolds) {
  fs::path kept;
  {
    const TemporaryFolder folder("quib-fixture");
    kept = folder.path();
    fs::create_directories(kept / "games" / "locked");
    std::ofstream(kept / "camp.chl") << "bytes";
    std::ofstream(kept / "games" / "locked" / "qbst.exe") << "bytes";
    fs::permissions(kept / "games" / "locked", fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    fs::permissions(kept / "games", fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace quib
