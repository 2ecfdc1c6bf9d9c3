// The Windows file layer on the real disk (under Wine in the tests of the Windows build): each
// test in a folder of its own under the user's temporary folder.
#include <windows.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA: the name below is quib::ReplaceFile

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "testing/file_system_contract.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

// Why the contract's cases of links are not for the Windows layer.
constexpr const char* kNoLinks =
    "the Windows layer follows no symbolic links of its own (Windows opens a link's target "
    "itself) and ReadLink finds none";

// Copies each char as one byte and adds no terminator, so Bytes("abcd") has four elements.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// SetUp moves the working directory of the whole process into the test's folder, so tests of this
// fixture must run one after another within a process.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_);  // names in the tests are relative to the folder
  }
  void TearDown() override {
    // Leaves the folder first: Windows does not remove a directory that is some process's current
    // one.
    fs::current_path(previous_);
    // Read-only, hidden and system files as plain ones, for the folder's removal.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  static void Put(const fs::path& name, const std::string& text) {
    // Binary mode keeps a line feed from becoming CR LF. The stream is a temporary, so the file is
    // closed again when the statement ends, before a test opens it.
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string Get(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened also reads as "", so an empty result does not tell a missing
    // file from an empty one.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The folder's entries as UTF-8, sorted.
  static std::vector<std::string> Entries(const fs::path& folder = ".") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      // u8string yields char8_t, which does not convert to std::string, hence the copy through
      // iterators below. The iteration order is unspecified, hence the sort.
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static Status Save(const std::string& name, const std::string& text) {
    const std::vector<std::uint8_t> data = Bytes(text);
    return ReplaceFile(RealFileSystem(), name, data, "quibtask");
  }

  // Must stay declared before folder_, whose initializer reads it. Members are destroyed in
  // reverse order, so this one outlives both paths.
  TemporaryFolder temporary_{"quib-win32"};
  fs::path folder_ = temporary_.path();
  fs::path previous_;
};

// The contents go from 5 bytes to 14 and then to 3, so a save that left the tail of a longer old
// file would show in the last comparison.
TEST_F(Win32FileSystemTest, SaveCreatesAndReplacesLeavingNoCopy) {
  ASSERT_TRUE(Save("camp.chl", "first").ok());
  EXPECT_EQ(Get("camp.chl"), "first");
  ASSERT_TRUE(Save("camp.chl", "second, longer").ok());
  EXPECT_EQ(Get("camp.chl"), "second, longer");
  ASSERT_TRUE(Save("camp.chl", "3rd").ok());
  EXPECT_EQ(Get("camp.chl"), "3rd");
  EXPECT_EQ(Entries(), std::vector<std::string>{"camp.chl"});
}

TEST_F(Win32FileSystemTest, SaveByAFullPathWithBackslashesPutsTheCopyBesideTheFile) {
  fs::create_directory("games");
  Put("games/camp.chl", "old");
  const std::u8string full = (folder_ / "games" / "camp.chl").make_preferred().u8string();
  const std::string name(full.begin(), full.end());
  // Guards the premise: without a backslash in the name, the test would pass without trying that
  // separator.
  ASSERT_NE(name.find('\\'), std::string::npos);
  ASSERT_TRUE(Save(name, "new").ok());
  EXPECT_EQ(Get("games/camp.chl"), "new");
  // A copy left in the current directory would show in this list, and one left beside the file in
  // the next.
  EXPECT_EQ(Entries(), std::vector<std::string>{"games"});
  EXPECT_EQ(Entries("games"), std::vector<std::string>{"camp.chl"});
}

TEST_F(Win32FileSystemTest, TheReplacedFileKeepsItsHiddenAttribute) {
  Put("camp.chl", "old");
  ASSERT_TRUE(SetFileAttributesW(L"camp.chl", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(Save("camp.chl", "new").ok());
  EXPECT_EQ(Get("camp.chl"), "new");
  // On failure GetFileAttributesW returns a value with all bits set, hidden included, so this
  // check means something only because the read above has found the file. Other attributes may be
  // set too, hence the mask.
  EXPECT_NE(GetFileAttributesW(L"camp.chl") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Wine run as root opens a read-only file for writing all the same: the test means something
// only for another user (the Windows build's tests run it again as one).
TEST_F(Win32FileSystemTest, ReadOnlyFileIsNeitherOpenedForWritingNorReplaced) {
  Put("camp.chl", "old");
  ASSERT_TRUE(SetFileAttributesW(L"camp.chl", FILE_ATTRIBUTE_READONLY));
  const HANDLE probe = CreateFileW(L"camp.chl", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this user may write a read-only file (Wine as root)";
  }
  std::unique_ptr<File> file;
  const Status opened = OpenExistingFile(RealFileSystem(), "camp.chl", OpenMode::kReadWrite,
                                         &file);
  EXPECT_EQ(opened.message,
            "cannot open camp.chl for reading and writing: Access denied (error 103)");
  EXPECT_EQ(ExitStatus(opened), 103);
  EXPECT_EQ(Save("camp.chl", "new").message,
            "cannot open camp.chl for writing: Access denied (error 5)");
  EXPECT_EQ(Get("camp.chl"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"camp.chl"});
  // Reading it is allowed.
  ASSERT_TRUE(OpenExistingFile(RealFileSystem(), "camp.chl", OpenMode::kReadOnly, &file).ok());
  EXPECT_TRUE(file->Close().ok());
}

TEST_F(Win32FileSystemTest, MissingFilesAndFoldersAndFolders) {
  fs::create_directory("folder");
  std::unique_ptr<File> file;
  FileSystem& real = RealFileSystem();
  struct Case {
    const char* name;
    StatusKind kind;
    const char* message;
  };
  const Case cases[] = {
      {"camp.chl", StatusKind::kNotFound, "camp.chl not found"},
      {"nodir/camp.chl", StatusKind::kFileError,
       "cannot open nodir/camp.chl for reading and writing: Path not found (error 103)"},
      {"nodir\\camp.chl", StatusKind::kFileError,
       "cannot open nodir\\camp.chl for reading and writing: Path not found (error 103)"},
      {"folder", StatusKind::kFileError,
       "cannot open folder for reading and writing: Access denied (error 103)"},
  };
  for (const Case& c : cases) {
    const Status status = OpenExistingFile(real, c.name, OpenMode::kReadWrite, &file);
    EXPECT_TRUE(status.is(c.kind)) << c.name;
    EXPECT_EQ(status.message, c.message) << c.name;
  }
  FileInfo info;
  EXPECT_EQ(real.Stat("camp.chl", &info).error, 2);
  EXPECT_EQ(real.Stat("nodir/camp.chl", &info).error, 3);
  ASSERT_TRUE(real.Stat("folder", &info).ok());
  EXPECT_TRUE(info.is_directory);
  EXPECT_EQ(Save("nodir/camp.chl", "new").message,
            "cannot create a new file beside nodir/camp.chl: Path not found (error 103)");
  EXPECT_EQ(Save("folder", "new").message, "cannot write folder: Access denied (error 5)");
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(Entries("folder").empty());
}

// An entry of more than 255 UTF-16 units, which no Windows file system takes, is said to be
// too long ("Name too long", error 3, kNameTooLong), never "not found"; 255 are taken.
TEST_F(Win32FileSystemTest, AnEntryTooLongForWindowsIsSaidToBeTooLong) {
  FileSystem& real = RealFileSystem();
  const std::string e_acute = "\xC3\xA9";  // one UTF-16 unit, two UTF-8 bytes
  std::string accented;
  for (int i = 0; i < 255; ++i) accented += e_acute;
  const struct {
    std::string name;
    bool taken;
  } cases[] = {
      {std::string(255, 'c'), true},
      // 255 accented letters are 255 units, which Windows takes, but 510 bytes of UTF-8,
      // which Wine's Linux disk does not: only the longer entry is tried.
      {accented + "c", false},  // 256 units
      {std::string(256, 'c'), false},
      {"folder\\" + std::string(256, 'c'), false},
      {std::string(256, 'd') + "\\camp.chl", false},
  };
  fs::create_directory("folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    std::unique_ptr<File> file;
    const Status created = real.CreateNew(c.name, 0644, &file);
    if (c.taken) {
      ASSERT_TRUE(created.ok()) << created.message;
      EXPECT_TRUE(file->Close().ok());
      EXPECT_TRUE(real.Remove(c.name).ok());
      continue;
    }
    EXPECT_EQ(created.error, 3);
    EXPECT_EQ(created.reason, "Name too long");
    EXPECT_TRUE(real.Means(created.error, FileCondition::kNameTooLong));
    EXPECT_EQ(real.RenameNoReplace("folder", c.name).reason, "Name too long");
    FileInfo info;
    EXPECT_EQ(real.Stat(c.name, &info).reason, "Name too long");
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

TEST_F(Win32FileSystemTest, NamesAreUtf8AndFoundWithoutRegardToCase) {
  const std::string name = "caf\xc3\xa9 \xc3\xb1 \xe2\x98\xba.chl";  // café ñ ☺.chl
  ASSERT_TRUE(Save(name, "bytes").ok());
  EXPECT_EQ(Get(fs::path(L"caf\u00e9 \u00f1 \u263a.chl")), "bytes");
  EXPECT_EQ(Entries(), std::vector<std::string>{name});

  Put("QBST.EXE", "game");
  std::unique_ptr<File> file;
  ASSERT_TRUE(OpenExistingFile(RealFileSystem(), "qbst.exe", OpenMode::kReadWrite, &file).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 4u);
  EXPECT_TRUE(file->Close().ok());

  // The copy is made; the rename to the name fails, and the copy goes.
  EXPECT_EQ(Save("bad\xff.chl", "x").message,
            "cannot put the new copy in place of bad\\xFF.chl: Name is not valid UTF-8 (error 3)");
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(Win32FileSystemTest, AFileHeldOpenWithoutShareDeleteIsRewrittenInPlace) {
  Put("camp.chl", "old contents");
  // Without FILE_SHARE_DELETE, Windows refuses to rename over or delete the file while this handle
  // is open. FILE_SHARE_WRITE still lets the save write into it.
  const HANDLE held = CreateFileW(L"camp.chl", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Status saved = Save("camp.chl", "new");
  // Closed before the assertion, which returns from the test on failure and would leave the handle
  // open, blocking the folder's removal.
  CloseHandle(held);
  ASSERT_TRUE(saved.ok()) << saved.message;
  // "new" is shorter than the 12 bytes it replaces, so a rewrite in place must also cut the file.
  EXPECT_EQ(Get("camp.chl"), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"camp.chl"});
}

// A replace told what was read (the editor's) on the Windows disk: a file rewritten since by
// another program is left as it is, whether the copy would be moved over it (the file compared
// under the lock, then closed: Windows replaces no open file) or it is rewritten in place
// (held open elsewhere without FILE_SHARE_DELETE); the same bytes are no change.
TEST_F(Win32FileSystemTest, AReplaceToldWhatWasReadLeavesAChangedFileAlone) {
  FileSystem& real = RealFileSystem();
  for (const bool in_place : {false, true}) {
    for (const bool changed : {true, false}) {
      SCOPED_TRACE(std::string(in_place ? "in place" : "by copy") +
                   (changed ? ", changed" : ", the same bytes again"));
      Put("camp.chl", "as loaded");
      FileIdentity identity;
      ASSERT_TRUE(IdentifyFile(real, "camp.chl", &identity).ok());
      identity.check_seen = true;
      identity.seen = Bytes("as loaded");
      Put("camp.chl", changed ? "theirs" : "as loaded");  // the same file, rewritten
      const HANDLE held =
          in_place ? CreateFileW(L"camp.chl", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : INVALID_HANDLE_VALUE;
      ASSERT_EQ(in_place, held != INVALID_HANDLE_VALUE);
      const Status saved = ReplaceFile(real, "camp.chl", &identity, Bytes("edited"), "quibtask");
      if (changed) {
        EXPECT_TRUE(saved.is(StatusKind::kChanged)) << saved.message;
        EXPECT_EQ(saved.message, "camp.chl changed since it was read; nothing written");
        EXPECT_EQ(Get("camp.chl"), "theirs");
        identity.check_seen = false;  // told, the user replaces it
        const Status replaced =
            ReplaceFile(real, "camp.chl", &identity, Bytes("edited"), "quibtask");
        EXPECT_TRUE(replaced.ok()) << replaced.message;
      } else {
        EXPECT_TRUE(saved.ok()) << saved.message;
      }
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      EXPECT_EQ(Get("camp.chl"), "edited");
      EXPECT_EQ(Entries(), std::vector<std::string>{"camp.chl"});
    }
  }
}

TEST(Win32PathsTest, FoldersAndJoinsWithBothSeparatorsAndDrives) {
  const std::pair<const char*, const char*> folders[] = {
      {"camp.chl", "."},         {"d/camp.chl", "d"},       {"d\\e/camp.chl", "d\\e"},
      {"C:\\g\\camp.chl", "C:\\g"}, {"C:\\camp.chl", "C:\\"}, {"C:camp.chl", "C:"},
      {"/camp.chl", "/"},        {"\\camp.chl", "\\"},
  };
  for (const auto& [path, folder] : folders) EXPECT_EQ(FolderOf(path), folder) << path;
  const std::pair<const char*, const char*> joins[] = {
      {".", "x"}, {"d", "d/x"}, {"C:\\", "C:\\x"}, {"C:", "C:x"}, {"/", "/x"}, {"d/", "d/x"},
  };
  for (const auto& [folder, joined] : joins) EXPECT_EQ(JoinPath(folder, "x"), joined) << folder;
}

// What is Windows' own beside the contract: the DOS numbers of a taken name, a missing folder and
// a held lock; a name found whatever its ASCII case, as the same file; the write bits as the
// read-only attribute.
TEST_F(Win32FileSystemTest, DosNumbersCaseAndTheReadOnlyAttribute) {
  FileSystem& real = RealFileSystem();
  std::unique_ptr<File> file;
  ASSERT_TRUE(real.CreateNew("new.chl", 0666, &file).ok());
  EXPECT_EQ(real.CreateNew("new.chl", 0666, &file).error, 80);
  EXPECT_EQ(real.CreateNew("nodir\\new.chl", 0666, &file).error, 3);
  std::vector<std::string> names;
  EXPECT_EQ(real.ListFolder("nodir", &names).error, 3);
  ASSERT_TRUE(file->Close().ok());

  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  ASSERT_TRUE(real.OpenExisting("new.chl", &first).ok());
  ASSERT_TRUE(real.OpenExisting("NEW.CHL", &second).ok());
  FileInfo a;
  FileInfo b;
  ASSERT_TRUE(first->Info(&a).ok());
  ASSERT_TRUE(second->Info(&b).ok());
  EXPECT_EQ(std::make_pair(a.device, a.inode), std::make_pair(b.device, b.inode));
  ASSERT_TRUE(first->Lock(false).ok());
  EXPECT_EQ(second->Lock(false).error, 33);
  ASSERT_TRUE(first->Close().ok());

  // The write bits are the read-only attribute.
  ASSERT_TRUE(second->ChangeMode(0444).ok());
  ASSERT_TRUE(second->Info(&b).ok());
  EXPECT_EQ(b.mode, 0444u);
  EXPECT_NE(GetFileAttributesW(L"new.chl") & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(second->ChangeMode(0644).ok());
  ASSERT_TRUE(second->Info(&b).ok());
  EXPECT_EQ(b.mode, 0666u);
  EXPECT_TRUE(second->Close().ok());
}

// The file seam's contract (testing/file_system_contract.h) on the Windows disk.
INSTANTIATE_TEST_SUITE_P(
    Disk, FileSystemContractTest,
    ::testing::Values(FileSystemContractRow{
        "Windows",
        DiskScratch,
        {{"LinksAreFollowedRelativeToTheirFolder", kNoLinks},
         {"ReadLinkGivesTheTargetAsItWasWritten", kNoLinks},
         {"OpeningALoopOfLinksIsTooManyLinks", kNoLinks},
         {"DanglingLinksAndLoops", kNoLinks},
         {"NewFilesTakeTheModeAsked",
          "Windows keeps no mode but the read-only attribute (the write bits, checked by "
          "DosNumbersCaseAndTheReadOnlyAttribute)"}},
        {FileCondition::kOwnerRefused, FileCondition::kTooLarge}}));

}  // namespace
}  // namespace quib
