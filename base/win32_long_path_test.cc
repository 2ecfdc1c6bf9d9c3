// The \\?\ form the Windows file layer gives every name (LongPathForm), by a table of names
// against a current folder the test sets; then the layer on the Wine disk with a name past the
// 260 characters of MAX_PATH. Wine does not enforce that limit, so the second shows that such
// names go through the layer whole, not that Windows would refuse them without the prefix.
#include "base/win32_long_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

class LongPathFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
  }
  void TearDown() override { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST_F(LongPathFormTest, EveryNameAsTheLongFormOfItsFullPath) {
  struct Case {
    const wchar_t* name;
    const wchar_t* form;
  };
  const Case cases[] = {
      {L"C:\\games\\camp.chl", L"\\\\?\\C:\\games\\camp.chl"},
      {L"C:/games/quibs/camp.chl", L"\\\\?\\C:\\games\\quibs\\camp.chl"},  // '/' as '\'
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"D:\\camp.chl", L"\\\\?\\D:\\camp.chl"},  // another drive, there or not
      // Relative names, against the current folder C:\windows.
      {L"camp.chl", L"\\\\?\\C:\\windows\\camp.chl"},
      {L"maps\\camp.chl", L"\\\\?\\C:\\windows\\maps\\camp.chl"},
      {L"maps/camp.chl", L"\\\\?\\C:\\windows\\maps\\camp.chl"},
      {L".", L"\\\\?\\C:\\windows"},
      {L"..", L"\\\\?\\C:\\"},
      {L"..\\camp.chl", L"\\\\?\\C:\\camp.chl"},
      {L"C:camp.chl", L"\\\\?\\C:\\windows\\camp.chl"},  // the drive's current folder
      {L"\\camp.chl", L"\\\\?\\C:\\camp.chl"},            // the current drive's root
      // .. and . taken out, as the plain form has them before Windows sees the name.
      {L"C:\\games\\..\\camp.chl", L"\\\\?\\C:\\camp.chl"},
      {L"C:\\games\\.\\quibs\\..\\camp.chl", L"\\\\?\\C:\\games\\camp.chl"},
      {L"C:\\games\\..\\..\\camp.chl", L"\\\\?\\C:\\camp.chl"},  // no higher than the root
      // A share: \\server\share becomes \\?\UNC\server\share.
      {L"\\\\server\\share\\maps\\camp.chl", L"\\\\?\\UNC\\server\\share\\maps\\camp.chl"},
      {L"//server/share/camp.chl", L"\\\\?\\UNC\\server\\share\\camp.chl"},
      {L"\\\\server\\share\\maps\\..\\camp.chl", L"\\\\?\\UNC\\server\\share\\camp.chl"},
      // Already in the long form, or a device's: as it is, .. and all.
      {L"\\\\?\\C:\\games\\..\\camp.chl", L"\\\\?\\C:\\games\\..\\camp.chl"},
      {L"\\\\?\\UNC\\server\\share\\camp.chl", L"\\\\?\\UNC\\server\\share\\camp.chl"},
      {L"\\\\.\\CONOUT$", L"\\\\.\\CONOUT$"},
      {L"NUL", L"\\\\.\\NUL"},  // the device, as GetFullPathNameW names it
      {L"", L""},
  };
  for (const Case& c : cases) {
    const std::wstring form = LongPathForm(c.name);
    EXPECT_TRUE(form == c.form) << fs::path(c.name).string() << " gave " << fs::path(form).string()
                                << ", not " << fs::path(c.form).string();
  }
}

TEST_F(LongPathFormTest, ANamePastMaxPathIsMadeWholeWithoutACut) {
  const std::wstring folder(300, L'q');
  const std::wstring name = folder + L"\\..\\" + folder + L"\\camp.chl";
  const std::wstring form = LongPathForm(name);
  EXPECT_TRUE(form == L"\\\\?\\C:\\windows\\" + folder + L"\\camp.chl")
      << form.size() << " units";
}

// Folders nested until the name of a file in them is over 260 characters, every one of them
// reached by a relative name too.
class LongPathDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_.path());
    for (int i = 0; i < 6; ++i) {
      deep_ += (i == 0 ? "" : "/") + std::string(60, static_cast<char>('a' + i));
      ASSERT_TRUE(CreateDirectoryW(LongPathForm(fs::path(deep_).wstring()).c_str(), nullptr));
    }
  }
  // The folders, deepest first, by their long form: the C library's own calls, which the
  // temporary folder's removal uses, stop at MAX_PATH.
  void TearDown() override {
    for (std::string folder = deep_; !folder.empty();) {
      RemoveDirectoryW(LongPathForm(fs::path(folder).wstring()).c_str());
      const std::size_t cut = folder.find_last_of('/');
      folder.resize(cut == std::string::npos ? 0 : cut);
    }
    fs::current_path(previous_);
  }

  TemporaryFolder folder_{"quib-long-path"};
  std::string deep_;

 private:
  fs::path previous_;
};

TEST_F(LongPathDiskTest, AFileBeyondMaxPathIsMadeReadRenamedListedAndRemoved) {
  FileSystem& fs = RealFileSystem();
  const std::string name = deep_ + "/camp.chl";
  const std::string full = folder_.utf8() + "\\" + name;
  ASSERT_GT(full.size(), 260u);
  const std::vector<std::uint8_t> bytes = {'Q', 'U', 'I', 'B'};
  {
    std::unique_ptr<File> file;
    ASSERT_TRUE(fs.CreateNew(name, 0666, &file).ok());
    ASSERT_TRUE(WriteFully(*file, 0, bytes).ok());
    ASSERT_TRUE(file->Close().ok());
  }
  FileInfo info;
  ASSERT_TRUE(fs.Stat(full, &info).ok());  // by its full name as well
  EXPECT_EQ(info.size, bytes.size());
  ASSERT_TRUE(fs.Rename(name, deep_ + "/moved.chl").ok());
  std::vector<std::string> names;
  ASSERT_TRUE(fs.ListFolder(deep_, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"moved.chl"});
  {
    std::unique_ptr<File> file;
    ASSERT_TRUE(fs.OpenForReading(deep_ + "\\moved.chl", &file).ok());
    std::vector<std::uint8_t> read(bytes.size());
    ASSERT_TRUE(ReadFully(*file, 0, read).ok());
    EXPECT_EQ(read, bytes);
  }
  ASSERT_TRUE(fs.Remove(deep_ + "/moved.chl").ok());
  ASSERT_TRUE(fs.ListFolder(deep_, &names).ok());
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace quib
