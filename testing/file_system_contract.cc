#include "testing/file_system_contract.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/temporary_folder.h"

namespace quib {

namespace {

using ByteVector = std::vector<std::uint8_t>;

class MemoryContractScratch final : public ContractScratch {
 public:
  MemoryContractScratch() { fs_.AddFolder(folder_); }
  FileSystem& fs() override { return fs_; }
  const std::string& folder() const override { return folder_; }
  void MakeFolder(const std::string& path) override { fs_.AddFolder(path); }
  void MakeLink(const std::string& path, const std::string& target) override {
    fs_.AddLink(path, target);
  }

 private:
  MemoryFileSystem fs_;
  std::string folder_ = "scratch";
};

class DiskContractScratch final : public ContractScratch {
 public:
  ~DiskContractScratch() override {
    namespace fsys = std::filesystem;
    std::error_code ignored;
    for (fsys::recursive_directory_iterator entry(temporary_.path(), ignored), end;
         !ignored && entry != end; entry.increment(ignored)) {
      if (entry->is_regular_file(ignored) && !entry->is_symlink(ignored)) {
        fsys::permissions(entry->path(), fsys::perms::owner_write, fsys::perm_options::add,
                          ignored);
      }
    }
  }
  FileSystem& fs() override { return RealFileSystem(); }
  const std::string& folder() const override { return folder_; }
  void MakeFolder(const std::string& path) override {
    std::filesystem::create_directory(Native(path));
  }
  void MakeLink(const std::string& path, const std::string& target) override {
    std::filesystem::create_symlink(Native(target), Native(path));
  }

 private:
  static std::filesystem::path Native(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

  TemporaryFolder temporary_{"quib-contract"};
  std::string folder_ = temporary_.utf8();
};

}  // namespace

std::unique_ptr<ContractScratch> MemoryScratch() {
  return std::make_unique<MemoryContractScratch>();
}

std::unique_ptr<ContractScratch> DiskScratch() { return std::make_unique<DiskContractScratch>(); }

void FileSystemContractTest::SetUp() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const auto reason = GetParam().cannot_hold.find(name.substr(0, name.find('/')));
  if (reason != GetParam().cannot_hold.end()) {
    GTEST_SKIP() << GetParam().system << ": " << reason->second;
  }
  scratch_ = GetParam().make();
}

std::string FileSystemContractTest::At(const std::string& name) const {
  return JoinPath(scratch_->folder(), name);
}

void FileSystemContractTest::Put(const std::string& name, const ByteVector& bytes,
                                 unsigned mode) {
  std::unique_ptr<File> file;
  const Status created = fs().CreateNew(At(name), mode, &file);
  ASSERT_TRUE(created.ok()) << name << ": " << created.message;
  EXPECT_TRUE(WriteFully(*file, 0, bytes).ok()) << name;
  EXPECT_TRUE(file->Close().ok()) << name;
}

std::unique_ptr<File> FileSystemContractTest::Open(const std::string& name) {
  std::unique_ptr<File> file;
  const Status opened = fs().OpenExisting(At(name), &file);
  EXPECT_TRUE(opened.ok()) << name << ": " << opened.message;
  return file;
}

ByteVector FileSystemContractTest::Get(const std::string& name) {
  std::unique_ptr<File> file;
  std::uint64_t size = 0;
  if (!fs().OpenForReading(At(name), &file).ok() || !file->Size(&size).ok()) return {};
  ByteVector bytes(static_cast<std::size_t>(size));
  if (!ReadFully(*file, 0, bytes).ok()) bytes.clear();
  EXPECT_TRUE(file->Close().ok()) << name;
  return bytes;
}

std::vector<std::string> FileSystemContractTest::Names(const std::string& folder) {
  std::vector<std::string> names;
  const Status listed = fs().ListFolder(folder, &names);
  EXPECT_TRUE(listed.ok()) << folder << ": " << listed.message;
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// --- Opening: "not found" told apart from every other failure, by the layer's own numbers.
TEST_P(FileSystemContractTest, OpenTellsMissingFromEveryOtherFailure) {
  Put("camp.chl", Pattern(15, 0, 1));
  scratch_->MakeFolder(At("sub"));
  const struct {
    std::string name;
    StatusKind kind;               // what OpenExistingFile makes of it
    FileCondition condition;       // what the layer's error means (kind not ok)
  } cases[] = {
      {"camp.chl", StatusKind::kOk, FileCondition::kNoEntry},
      {"nope.chl", StatusKind::kNotFound, FileCondition::kNoEntry},
      {"sub/nope.chl", StatusKind::kNotFound, FileCondition::kNoEntry},
      // A folder on the way missing, or no folder: no "not found" but the open failure.
      {"nodir/camp.chl", StatusKind::kFileError, FileCondition::kNoEntry},
      {"sub", StatusKind::kFileError, FileCondition::kIsAFolder},
  };
  for (const auto& c : cases) {
    for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
      SCOPED_TRACE(c.name + (mode == OpenMode::kReadOnly ? " for reading" : ""));
      std::unique_ptr<File> file;
      const Status raw = mode == OpenMode::kReadOnly ? fs().OpenForReading(At(c.name), &file)
                                                     : fs().OpenExisting(At(c.name), &file);
      if (c.kind == StatusKind::kOk) {
        ASSERT_TRUE(raw.ok()) << raw.message;
        EXPECT_TRUE(file->Close().ok());
      } else {
        EXPECT_TRUE(Means(raw, c.condition)) << raw.message;
      }
      file.reset();
      const Status status = OpenExistingFile(fs(), At(c.name), mode, &file);
      EXPECT_EQ(status.kind, c.kind) << status.message;
      EXPECT_EQ(file != nullptr, c.kind == StatusKind::kOk);
      if (file) {
        EXPECT_TRUE(file->Close().ok());
      }
    }
  }
  std::unique_ptr<File> file;
  EXPECT_EQ(OpenExistingFile(fs(), "", OpenMode::kReadWrite, &file).kind, StatusKind::kFileError);
}

// A file without any write bit is opened for reading only, whatever the process's privileges;
// the open for reading writes nothing.
TEST_P(FileSystemContractTest, AReadOnlyFileOpensForReadingOnly) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs().CreateNew(At("camp.chl"), 0644, &file).ok());
  ASSERT_TRUE(WriteFully(*file, 0, Pattern(5, 1, 1)).ok());
  ASSERT_TRUE(file->ChangeMode(0444).ok());
  ASSERT_TRUE(file->Close().ok());
  FileInfo info;
  ASSERT_TRUE(fs().Stat(At("camp.chl"), &info).ok());
  EXPECT_EQ(info.mode & 0222, 0u);
  EXPECT_TRUE(Means(fs().OpenExisting(At("camp.chl"), &file), FileCondition::kReadOnly));
  ASSERT_TRUE(fs().OpenForReading(At("camp.chl"), &file).ok());
  std::size_t put = 9;
  EXPECT_FALSE(file->WriteAt(0, Pattern(3, 9, 1), &put).ok());
  EXPECT_EQ(put, 0u);
  EXPECT_FALSE(file->Truncate(0).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(Get("camp.chl"), Pattern(5, 1, 1));
}

// --- Positioned transfers: a write past the end grows the file, a read at the end gets
// nothing, a read across it falls short.
TEST_P(FileSystemContractTest, PositionedTransfersSizeAndTruncate) {
  Put("qbst.exe", Pattern(10, '0', 1));
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs().OpenExisting(At("qbst.exe"), &file).ok());
  ASSERT_TRUE(WriteFully(*file, 7, Pattern(5, 'A', 1)).ok());
  ByteVector out(4);
  ASSERT_TRUE(ReadFully(*file, 2, out).ok());
  EXPECT_EQ(out, Pattern(4, '2', 1));
  std::uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 12u);
  std::size_t got = 99;
  ASSERT_TRUE(file->ReadAt(12, out, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadFully(*file, 10, out).error, kErrorShortRead);
  ASSERT_TRUE(file->Truncate(3).ok());
  ASSERT_TRUE(file->Sync().ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(Get("qbst.exe"), Pattern(3, '0', 1));
}

// --- Creating: a new name only, never one taken, with the mode asked.
TEST_P(FileSystemContractTest, CreateNewMakesOnlyANewEmptyFile) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs().CreateNew(At("record"), 0644, &file).ok());
  std::uint64_t size = 1;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(WriteFully(*file, 0, Pattern(1, 7, 1)).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(Get("record"), Pattern(1, 7, 1));

  std::unique_ptr<File> again;
  EXPECT_TRUE(Means(fs().CreateNew(At("record"), 0644, &again), FileCondition::kExists));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(Get("record"), Pattern(1, 7, 1));
  scratch_->MakeFolder(At("sub"));
  EXPECT_TRUE(Means(fs().CreateNew(At("sub"), 0644, &again), FileCondition::kExists));
  EXPECT_TRUE(Means(fs().CreateNew(At("nodir/record"), 0644, &again), FileCondition::kNoEntry));
  EXPECT_EQ(Names(scratch_->folder()), (std::vector<std::string>{"record", "sub"}));
}

TEST_P(FileSystemContractTest, TemporariesAreNewNamesBesideTheirPrefix) {
  scratch_->MakeFolder(At("sub"));
  std::string first;
  std::string second;
  std::unique_ptr<File> a;
  std::unique_ptr<File> b;
  // Made one right after the other: the system's clock may not have moved between them.
  const Status made_first = fs().CreateTemporary(At("sub/new.chl"), 0644, &first, &a);
  ASSERT_TRUE(made_first.ok()) << made_first.message;
  const Status made_second = fs().CreateTemporary(At("sub/new.chl"), 0644, &second, &b);
  ASSERT_TRUE(made_second.ok()) << made_second.message;
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(name.starts_with(At("sub/new.chl"))) << name;
    EXPECT_EQ(FolderOf(name), At("sub"));
  }
  ASSERT_TRUE(WriteFully(*a, 0, Pattern(4, 1, 1)).ok());
  ASSERT_TRUE(a->Close().ok());
  ASSERT_TRUE(b->Close().ok());
  EXPECT_EQ(Names(At("sub")).size(), 2u);
  EXPECT_EQ(Get("sub/" + first.substr(At("sub/").size())), Pattern(4, 1, 1));
  std::string none;
  EXPECT_TRUE(Means(fs().CreateTemporary(At("nodir/new.chl"), 0644, &none, &a),
                    FileCondition::kNoEntry));
}

// The mode asked for, less what the process's umask takes (never a bit more); a temporary takes
// the mode whole.
TEST_P(FileSystemContractTest, NewFilesTakeTheModeAsked) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs().CreateNew(At("record"), 0640, &file).ok());
  ASSERT_TRUE(file->Close().ok());
  FileInfo info;
  ASSERT_TRUE(fs().Stat(At("record"), &info).ok());
  EXPECT_EQ(info.mode & 0777 & ~0640u, 0u);
  EXPECT_NE(info.mode & 0600, 0u);
  std::string path;
  ASSERT_TRUE(fs().CreateTemporary(At("new.chl"), 0640, &path, &file).ok());
  ASSERT_TRUE(file->Info(&info).ok());
  EXPECT_EQ(info.mode, 0640u);
  ASSERT_TRUE(file->ChangeMode(0600).ok());
  ASSERT_TRUE(file->Info(&info).ok());
  EXPECT_EQ(info.mode, 0600u);
  ASSERT_TRUE(file->Close().ok());
}

// --- Listing: every name but "." and "..", names in UTF-8 byte for byte.
TEST_P(FileSystemContractTest, ListFolderGivesEveryNameButDotAndDotDot) {
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(fs().ListFolder(scratch_->folder(), &names).ok());
  EXPECT_TRUE(names.empty());
  const std::string utf8 = "caf\xc3\xa9 \xe2\x98\xba.chl";  // café ☺.chl
  for (const std::string& name : {std::string("QBST.EXE"), std::string("qbst.exe.undo"), utf8}) {
    Put(name, Pattern(2, 0, 1));
  }
  scratch_->MakeFolder(At("sub"));
  Put("sub/camp.chl", Pattern(2, 0, 1));
  EXPECT_EQ(Names(scratch_->folder()),
            (std::vector<std::string>{"QBST.EXE", utf8, "qbst.exe.undo", "sub"}));
  EXPECT_EQ(Names(At("sub")), std::vector<std::string>{"camp.chl"});
  EXPECT_EQ(Get(utf8), Pattern(2, 0, 1));
  EXPECT_TRUE(Means(fs().ListFolder(At("none"), &names), FileCondition::kNoEntry));
}

// A file where a folder should be, on the way to a name or listed, is no folder (and for
// OpenExistingFile no "not found").
TEST_P(FileSystemContractTest, AFileOnTheWayIsNoFolder) {
  Put("camp.chl", Pattern(3, 0, 1));
  std::unique_ptr<File> file;
  for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    const Status raw = mode == OpenMode::kReadOnly ? fs().OpenForReading(At("camp.chl/x"), &file)
                                                   : fs().OpenExisting(At("camp.chl/x"), &file);
    EXPECT_TRUE(Means(raw, FileCondition::kNotAFolder)) << raw.message;
    EXPECT_EQ(OpenExistingFile(fs(), At("camp.chl/x"), mode, &file).kind,
              StatusKind::kFileError);
  }
  EXPECT_TRUE(Means(fs().CreateNew(At("camp.chl/x"), 0644, &file), FileCondition::kNotAFolder));
  FileInfo info;
  EXPECT_TRUE(Means(fs().Stat(At("camp.chl/x"), &info), FileCondition::kNotAFolder));
  std::vector<std::string> names;
  EXPECT_TRUE(Means(fs().ListFolder(At("camp.chl"), &names), FileCondition::kNotAFolder));
  EXPECT_EQ(Names(scratch_->folder()), std::vector<std::string>{"camp.chl"});
}

// Two names that differ in ASCII case are one entry exactly where the layer says so.
TEST_P(FileSystemContractTest, NamesMatchCaseAsTheLayerSays) {
  Put("camp.chl", Pattern(3, 0, 1));
  std::unique_ptr<File> file;
  const Status opened = fs().OpenForReading(At("CAMP.CHL"), &file);
  EXPECT_EQ(opened.ok(), fs().NamesIgnoreAsciiCase()) << opened.message;
  if (!opened.ok()) {
    EXPECT_TRUE(Means(opened, FileCondition::kNoEntry)) << opened.message;
  }
}

// --- What a name is: its kind, size and identity, by name and by open file.
TEST_P(FileSystemContractTest, StatAndInfoTellKindSizeAndIdentity) {
  Put("new.chl", Pattern(2, 0, 1));
  Put("other.chl", Pattern(4, 0, 1));
  scratch_->MakeFolder(At("sub"));
  FileInfo named;
  FileInfo other;
  FileInfo folder;
  ASSERT_TRUE(fs().Stat(At("new.chl"), &named).ok());
  ASSERT_TRUE(fs().Stat(At("other.chl"), &other).ok());
  ASSERT_TRUE(fs().Stat(At("sub"), &folder).ok());
  EXPECT_TRUE(named.is_regular);
  EXPECT_FALSE(named.is_directory);
  EXPECT_FALSE(named.is_link);
  EXPECT_EQ(named.links, 1u);
  EXPECT_EQ(other.size, 4u);
  EXPECT_TRUE(folder.is_directory);
  EXPECT_FALSE(folder.is_regular);
  FileInfo info;
  EXPECT_TRUE(Means(fs().Stat(At("nope.chl"), &info), FileCondition::kNoEntry));
  EXPECT_TRUE(Means(fs().Stat(At("nodir/camp.chl"), &info), FileCondition::kNoEntry));

  // Two opens of one file are one file, as its name says; the other name is another.
  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  ASSERT_TRUE(fs().OpenExisting(At("new.chl"), &first).ok());
  ASSERT_TRUE(fs().OpenForReading(At("new.chl"), &second).ok());
  FileInfo a;
  FileInfo b;
  ASSERT_TRUE(first->Info(&a).ok());
  ASSERT_TRUE(second->Info(&b).ok());
  EXPECT_TRUE(a.is_regular);
  EXPECT_EQ(a.size, 2u);
  EXPECT_EQ(std::make_pair(a.device, a.inode), std::make_pair(b.device, b.inode));
  EXPECT_EQ(std::make_pair(a.device, a.inode), std::make_pair(named.device, named.inode));
  EXPECT_NE(std::make_pair(a.device, a.inode), std::make_pair(other.device, other.inode));
  ASSERT_TRUE(first->Close().ok());
  ASSERT_TRUE(second->Close().ok());
}

// --- Renaming, removing.
TEST_P(FileSystemContractTest, RenameMovesAndReplaces) {
  Put("camp.chl", Pattern(15, 0, 1));
  scratch_->MakeFolder(At("sub"));
  Put("sub/camp.chl", Pattern(7, 0, 1));
  ASSERT_TRUE(fs().Rename(At("camp.chl"), At("sub/moved.chl")).ok());
  EXPECT_EQ(Names(scratch_->folder()), std::vector<std::string>{"sub"});
  EXPECT_EQ(Get("sub/moved.chl"), Pattern(15, 0, 1));
  ASSERT_TRUE(fs().Rename(At("sub/moved.chl"), At("sub/camp.chl")).ok());  // replaces it
  EXPECT_EQ(Names(At("sub")), std::vector<std::string>{"camp.chl"});
  EXPECT_EQ(Get("sub/camp.chl"), Pattern(15, 0, 1));
  EXPECT_TRUE(Means(fs().Rename(At("nope.chl"), At("x.chl")), FileCondition::kNoEntry));
  EXPECT_TRUE(Means(fs().Rename(At("sub/camp.chl"), At("nodir/x.chl")), FileCondition::kNoEntry));
  EXPECT_EQ(Get("sub/camp.chl"), Pattern(15, 0, 1));
  EXPECT_TRUE(fs().SyncFolder(At("sub")).ok());
}

// A free name is taken; a name held by a file or a folder is the layer's kExists, and both
// names stay as they were.
TEST_P(FileSystemContractTest, RenameNoReplaceNeverTakesATakenName) {
  Put("new", Pattern(9, 1, 1));
  ASSERT_TRUE(fs().RenameNoReplace(At("new"), At("camp.chl.save")).ok());
  EXPECT_EQ(Names(scratch_->folder()), std::vector<std::string>{"camp.chl.save"});
  EXPECT_EQ(Get("camp.chl.save"), Pattern(9, 1, 1));

  Put("new", Pattern(9, 2, 1));
  EXPECT_TRUE(Means(fs().RenameNoReplace(At("new"), At("camp.chl.save")), FileCondition::kExists));
  EXPECT_EQ(Get("new"), Pattern(9, 2, 1));
  EXPECT_EQ(Get("camp.chl.save"), Pattern(9, 1, 1));
  scratch_->MakeFolder(At("folder"));
  EXPECT_TRUE(Means(fs().RenameNoReplace(At("new"), At("folder")), FileCondition::kExists));
  FileInfo info;
  ASSERT_TRUE(fs().Stat(At("folder"), &info).ok());
  EXPECT_TRUE(info.is_directory);
  EXPECT_EQ(Get("new"), Pattern(9, 2, 1));
  EXPECT_TRUE(Means(fs().RenameNoReplace(At("absent"), At("free")), FileCondition::kNoEntry));
  EXPECT_EQ(Names(scratch_->folder()),
            (std::vector<std::string>{"camp.chl.save", "folder", "new"}));
}

TEST_P(FileSystemContractTest, RemoveTakesAFileNeverAFolder) {
  Put("camp.chl", Pattern(3, 0, 1));
  scratch_->MakeFolder(At("sub"));
  ASSERT_TRUE(fs().Remove(At("camp.chl")).ok());
  FileInfo info;
  EXPECT_TRUE(Means(fs().Stat(At("camp.chl"), &info), FileCondition::kNoEntry));
  EXPECT_TRUE(Means(fs().Remove(At("camp.chl")), FileCondition::kNoEntry));
  EXPECT_TRUE(Means(fs().Remove(At("sub")), FileCondition::kIsAFolder));
  EXPECT_EQ(Names(scratch_->folder()), std::vector<std::string>{"sub"});
}

// An open file is the file, not its name: what it holds stays readable through a rename of it
// and the removal of its name.
TEST_P(FileSystemContractTest, AnOpenFileOutlivesItsName) {
  Put("camp.chl", Pattern(6, 1, 1));
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs().OpenExisting(At("camp.chl"), &file).ok());
  ASSERT_TRUE(fs().Rename(At("camp.chl"), At("moved.chl")).ok());
  ByteVector out(6);
  ASSERT_TRUE(ReadFully(*file, 0, out).ok());
  EXPECT_EQ(out, Pattern(6, 1, 1));
  ASSERT_TRUE(WriteFully(*file, 0, Pattern(2, 9, 1)).ok());
  EXPECT_EQ(Get("moved.chl"), (ByteVector{9, 10, 3, 4, 5, 6}));
  ASSERT_TRUE(fs().Remove(At("moved.chl")).ok());
  ASSERT_TRUE(ReadFully(*file, 0, out).ok());
  EXPECT_EQ(out, (ByteVector{9, 10, 3, 4, 5, 6}));
  ASSERT_TRUE(file->Close().ok());
  EXPECT_TRUE(Names(scratch_->folder()).empty());
}

// --- Symbolic links.
TEST_P(FileSystemContractTest, LinksAreFollowedRelativeToTheirFolder) {
  Put("camp.chl", Pattern(15, 0, 1));
  scratch_->MakeFolder(At("sub"));
  Put("sub/camp.chl", Pattern(7, 0, 1));
  scratch_->MakeLink(At("sub/link"), "camp.chl");  // sub/camp.chl, not camp.chl
  scratch_->MakeLink(At("chain"), "sub/link");
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs().OpenExisting(At("chain"), &file).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 7u);
  ASSERT_TRUE(WriteFully(*file, 0, ByteVector{0xEE}).ok());
  ASSERT_TRUE(file->Close().ok());
  ByteVector changed = Pattern(7, 0, 1);
  changed[0] = 0xEE;
  EXPECT_EQ(Get("sub/camp.chl"), changed);
  EXPECT_EQ(Get("camp.chl"), Pattern(15, 0, 1));

  FileInfo info;
  ASSERT_TRUE(fs().Stat(At("chain"), &info).ok());
  EXPECT_TRUE(info.is_regular);
  EXPECT_EQ(info.size, 7u);
  ASSERT_TRUE(fs().LinkStat(At("sub/link"), &info).ok());  // the link itself stays a link
  EXPECT_TRUE(info.is_link);
  EXPECT_FALSE(info.is_regular);
  std::string end;
  ASSERT_TRUE(FollowLinks(fs(), At("chain"), &end).ok());
  EXPECT_EQ(end, At("sub/camp.chl"));
}

TEST_P(FileSystemContractTest, ReadLinkGivesTheTargetAsItWasWritten) {
  scratch_->MakeFolder(At("sub"));
  scratch_->MakeLink(At("sub/link"), "camp.chl");
  scratch_->MakeLink(At("chain"), "sub/link");
  std::string target;
  ASSERT_TRUE(fs().ReadLink(At("chain"), &target).ok());
  EXPECT_EQ(target, "sub/link");
  ASSERT_TRUE(fs().ReadLink(At("sub/link"), &target).ok());
  EXPECT_EQ(target, "camp.chl");
}

TEST_P(FileSystemContractTest, ReadLinkTellsANameThatIsNoLink) {
  Put("camp.chl", Pattern(3, 0, 1));
  std::string target;
  EXPECT_TRUE(Means(fs().ReadLink(At("camp.chl"), &target), FileCondition::kNotALink));
  EXPECT_TRUE(Means(fs().ReadLink(At("nope.chl"), &target), FileCondition::kNoEntry));
  std::string end;
  ASSERT_TRUE(FollowLinks(fs(), At("camp.chl"), &end).ok());
  EXPECT_EQ(end, At("camp.chl"));
  ASSERT_TRUE(FollowLinks(fs(), At("new.chl"), &end).ok());
  EXPECT_EQ(end, At("new.chl"));
}

// Opening a loop of links is too many links, and for OpenExistingFile no "not found".
TEST_P(FileSystemContractTest, OpeningALoopOfLinksIsTooManyLinks) {
  scratch_->MakeLink(At("loop"), "loop");
  std::unique_ptr<File> file;
  const Status loop = fs().OpenExisting(At("loop"), &file);
  EXPECT_TRUE(Means(loop, FileCondition::kTooManyLinks)) << loop.message;
  EXPECT_EQ(OpenExistingFile(fs(), At("loop"), OpenMode::kReadWrite, &file).kind,
            StatusKind::kFileError);
}

// A dangling link is not found, a loop followed by the layer's walk too many links; a link's
// name is taken for CreateNew and RenameNoReplace, and its target is never made; Remove takes
// the link, not its target.
TEST_P(FileSystemContractTest, DanglingLinksAndLoops) {
  Put("camp.chl", Pattern(3, 0, 1));
  scratch_->MakeLink(At("dangling"), "elsewhere");
  scratch_->MakeLink(At("loop"), "loop");
  scratch_->MakeLink(At("link"), "camp.chl");
  std::unique_ptr<File> file;
  EXPECT_EQ(OpenExistingFile(fs(), At("dangling"), OpenMode::kReadWrite, &file).kind,
            StatusKind::kNotFound);
  std::string end;
  EXPECT_TRUE(Means(FollowLinks(fs(), At("loop"), &end), FileCondition::kTooManyLinks));

  EXPECT_TRUE(Means(fs().CreateNew(At("dangling"), 0644, &file), FileCondition::kExists));
  Put("new", Pattern(2, 5, 1));
  EXPECT_TRUE(Means(fs().RenameNoReplace(At("new"), At("dangling")), FileCondition::kExists));
  EXPECT_TRUE(Means(fs().RenameNoReplace(At("new"), At("link")), FileCondition::kExists));
  EXPECT_EQ(Get("new"), Pattern(2, 5, 1));
  FileInfo info;
  ASSERT_TRUE(fs().LinkStat(At("link"), &info).ok());
  EXPECT_TRUE(info.is_link);
  EXPECT_EQ(Get("camp.chl"), Pattern(3, 0, 1));
  ASSERT_TRUE(fs().Remove(At("link")).ok());
  EXPECT_EQ(Names(scratch_->folder()),
            (std::vector<std::string>{"camp.chl", "dangling", "loop", "new"}));
}

// --- Locks between open files: a shared lock stops only the exclusive one, any lock stops the
// exclusive one, and no lock stops a read or a write; released by Unlock, Close, or the file
// dropped unclosed.
TEST_P(FileSystemContractTest, SharedLocksExcludeOnlyTheExclusiveOne) {
  Put("camp.chl", Pattern(10, 1, 1));
  enum Kind { kShared, kExclusive };
  // The first open file holds a lock of kind first; the second asks for one of kind second.
  const struct {
    Kind first;
    Kind second;
    bool granted;
  } cases[] = {
      {kShared, kShared, true},
      {kShared, kExclusive, false},
      {kExclusive, kShared, false},
      {kExclusive, kExclusive, false},
  };
  const auto lock = [](File& file, Kind kind) {
    return kind == kShared ? file.LockShared(false) : file.Lock(false);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    std::unique_ptr<File> a;
    std::unique_ptr<File> b;
    ASSERT_TRUE(fs().OpenForReading(At("camp.chl"), &a).ok());
    ASSERT_TRUE(fs().OpenExisting(At("camp.chl"), &b).ok());
    ASSERT_TRUE(lock(*a, c.first).ok());
    const Status asked = lock(*b, c.second);
    EXPECT_EQ(asked.ok(), c.granted) << asked.message;
    if (!c.granted) {
      EXPECT_TRUE(Means(asked, FileCondition::kLockHeld)) << asked.message;
    }
    // The lock stops no read or write of the file's bytes.
    ByteVector out(10);
    EXPECT_TRUE(ReadFully(*b, 0, out).ok());
    EXPECT_TRUE(WriteFully(*b, 0, out).ok());
    // Released, the lock is free for the other.
    ASSERT_TRUE(a->Unlock().ok());
    EXPECT_TRUE(lock(*b, c.second).ok());
    ASSERT_TRUE(b->Unlock().ok());
    const Status none = b->Unlock();
    EXPECT_TRUE(none.ok()) << none.message;  // none held: nothing to do
    ASSERT_TRUE(a->Close().ok());
    ASSERT_TRUE(b->Close().ok());
  }
}

TEST_P(FileSystemContractTest, ALockIsHeldUntilItsFileIsClosedOrDropped) {
  Put("camp.chl", Pattern(10, 1, 1));
  std::unique_ptr<File> first = Open("camp.chl");
  std::unique_ptr<File> second = Open("camp.chl");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Lock(false).ok());
  EXPECT_TRUE(Means(second->Lock(false), FileCondition::kLockHeld));
  ASSERT_TRUE(first->Close().ok());
  EXPECT_TRUE(second->Lock(true).ok());  // free: no wait
  std::unique_ptr<File> third = Open("camp.chl");
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(Means(third->Lock(false), FileCondition::kLockHeld));
  second.reset();  // dropped unclosed, it lets go of its lock too
  EXPECT_TRUE(third->Lock(false).ok());
  ASSERT_TRUE(third->Close().ok());
}

// The bounded wait gives up at its bound, as a lock held elsewhere, and takes a lock let go.
TEST_P(FileSystemContractTest, ABoundedLockWaitGivesUpAtItsBound) {
  Put("camp.chl", Pattern(10, 1, 1));
  std::unique_ptr<File> first = Open("camp.chl");
  std::unique_ptr<File> second = Open("camp.chl");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Lock(false).ok());
  const Status held = second->LockWithin(20);
  EXPECT_TRUE(Means(held, FileCondition::kLockHeld)) << held.message;
  ASSERT_TRUE(first->Close().ok());
  EXPECT_TRUE(second->LockWithin(20).ok());
  ASSERT_TRUE(second->Close().ok());
}

// --- Errors: what the layer reports a condition with is what it reads as that condition (a
// condition the system never meets is read from no number).
TEST_P(FileSystemContractTest, EachConditionsErrorMeansIt) {
  const std::vector<FileCondition>& never = GetParam().never_met;
  for (int c = static_cast<int>(FileCondition::kNoEntry);
       c <= static_cast<int>(FileCondition::kBrokenPipe); ++c) {
    const auto condition = static_cast<FileCondition>(c);
    const Status error = fs().ErrorOf(condition);
    EXPECT_TRUE(error.is(StatusKind::kFileError)) << c;
    EXPECT_NE(error.error, 0) << c;
    EXPECT_EQ(error.message, error.reason) << c;  // no context: the caller adds its own
    const bool met = std::find(never.begin(), never.end(), condition) == never.end();
    EXPECT_EQ(fs().Means(error.error, condition), met) << c << ": " << error.message;
  }
  EXPECT_FALSE(fs().Means(0, FileCondition::kNoEntry));
}

}  // namespace
}  // namespace quib
