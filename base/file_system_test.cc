// The file layer's rules every program builds on: "not found" told apart from every other
// open failure, the one meaning of a short transfer, and links followed with one limit.
#include "base/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

class FileLayerTest : public ::testing::Test {
 protected:
  FileLayerTest() {
    fs.AddFolder("sub");
    fs.AddFile("camp.chl", Pattern(15, 0, 1));
  }
  std::unique_ptr<File> Open(const std::string& path) {
    std::unique_ptr<File> file;
    EXPECT_TRUE(OpenExistingFile(fs, path, OpenMode::kReadWrite, &file).ok());
    return file;
  }
  MemoryFileSystem fs;
};

TEST_F(FileLayerTest, OpenTellsMissingFromEveryOtherFailure) {
  fs.AddFile("readonly.chl", Pattern(3, 0, 1), 0444);
  fs.AddFile("writeonly.chl", Pattern(3, 0, 1), 0200);
  fs.AddLink("dangling", "gone.chl");
  fs.AddLink("loop", "loop");
  const struct {
    std::string path;
    StatusKind kind;
    const char* line;  // for reading and writing
  } cases[] = {
      {"camp.chl", StatusKind::kOk, ""},
      {"nope.chl", StatusKind::kNotFound, "'nope.chl' not found"},
      {"sub/nope.chl", StatusKind::kNotFound, "'sub/nope.chl' not found"},
      {"dangling", StatusKind::kNotFound, "'dangling' not found"},
      // A folder on the way is missing: that is no "not found" but the open failure.
      {"nodir/camp.chl", StatusKind::kFileError,
       "cannot open 'nodir/camp.chl' for reading and writing: No such file or directory "
       "(error 103)"},
      {"", StatusKind::kFileError,
       "cannot open '' for reading and writing: No such file or directory (error 103)"},
      {"loop", StatusKind::kFileError,
       "cannot open 'loop' for reading and writing: Too many levels of symbolic links "
       "(error 103)"},
      {"sub", StatusKind::kFileError,
       "cannot open 'sub' for reading and writing: Is a directory (error 103)"},
      {"readonly.chl", StatusKind::kFileError,
       "cannot open 'readonly.chl' for reading and writing: Permission denied (error 103)"},
      {"writeonly.chl", StatusKind::kFileError,
       "cannot open 'writeonly.chl' for reading and writing: Permission denied (error 103)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<File> file;
    const Status status = OpenExistingFile(fs, c.path, OpenMode::kReadWrite, &file);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.message, OnThisSystem(c.line));
    EXPECT_EQ(file != nullptr, c.kind == StatusKind::kOk);
    EXPECT_EQ(ExitStatus(status), c.kind == StatusKind::kOk         ? 0
                                  : c.kind == StatusKind::kNotFound ? 1
                                                                    : 103);
  }
  std::unique_ptr<File> file;
  EXPECT_TRUE(OpenExistingFile(fs, "readonly.chl", OpenMode::kReadOnly, &file).ok());
  EXPECT_EQ(OpenExistingFile(fs, "writeonly.chl", OpenMode::kReadOnly, &file).message,
            OnThisSystem("cannot open 'writeonly.chl' for reading: Permission denied (error 103)"));
}

TEST_F(FileLayerTest, WholeTransfersGoOnAfterShortOnes) {
  for (const std::size_t limit : {std::size_t{1}, std::size_t{4}, std::size_t{4096}}) {
    SCOPED_TRACE(limit);
    fs.max_transfer = limit;
    auto file = Open("camp.chl");
    ByteVector out(13);
    ASSERT_TRUE(ReadFully(*file, 2, out).ok());
    const ByteVector all = Pattern(15, 0, 1);
    EXPECT_EQ(out, ByteVector(all.begin() + 2, all.end()));
    const ByteVector data(20, 0xAB);
    std::size_t written = 0;
    ASSERT_TRUE(WriteFully(*file, 5, data, &written).ok());
    EXPECT_EQ(written, 20u);
    ByteVector expected = Pattern(5, 0, 1);
    expected.insert(expected.end(), 20, 0xAB);
    EXPECT_EQ(fs.Contents("camp.chl"), expected);
    ASSERT_TRUE(file->Close().ok());
    fs.AddFile("camp.chl", Pattern(15, 0, 1));
  }
}

TEST_F(FileLayerTest, TransfersThatStopShortAreTheirOwnErrors) {
  auto file = Open("camp.chl");
  ByteVector out(16);
  const Status read = ReadFully(*file, 0, out);
  EXPECT_EQ(read.error, kErrorShortRead);
  EXPECT_EQ(read.In("read", "camp.chl").message,
            "cannot read 'camp.chl': the file ended early (error 100)");
  EXPECT_EQ(ExitStatus(read), 100);

  // A full disk: the write takes what fits and then fails with the system's number; what was
  // written is counted.
  fs.capacity = 20;
  std::size_t written = 0;
  const Status full = WriteFully(*file, 10, ByteVector(30, 1), &written);
  EXPECT_EQ(full.error, ENOSPC);
  EXPECT_EQ(written, 10u);
  ASSERT_TRUE(file->Close().ok());
}

// A file whose writes move nothing without an error: the one short write the system can report.
class StuckFile final : public File {
 public:
  Status Size(std::uint64_t* size) override {
    *size = 0;
    return Status::Ok();
  }
  Status ReadAt(std::uint64_t, std::span<std::uint8_t>, std::size_t* got) override {
    *got = 0;
    return Status::Ok();
  }
  Status WriteAt(std::uint64_t, std::span<const std::uint8_t> data, std::size_t* put) override {
    *put = data.size() > 3 && !stuck_ ? 3 : 0;
    stuck_ = true;
    return Status::Ok();
  }
  Status Truncate(std::uint64_t) override { return Status::Ok(); }
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }

 private:
  bool stuck_ = false;
};

TEST(ShortWriteTest, AWriteThatMovesNothingIsError101) {
  StuckFile file;
  std::size_t written = 0;
  const Status status = WriteFully(file, 0, ByteVector(10, 1), &written);
  EXPECT_EQ(status.error, kErrorShortWrite);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(status.In("write", "x").message, "cannot write 'x': the write stopped short (error 101)");
}

TEST_F(FileLayerTest, LinksAreFollowedToTheNameTheyEndAt) {
  fs.AddLink("sub/link", "camp.chl");  // sub/camp.chl, relative to the link's folder
  fs.AddLink("chain", "sub/link");
  fs.AddLink("abs", "/elsewhere/x.chl");
  std::string target;
  ASSERT_TRUE(FollowLinks(fs, "chain", &target).ok());
  EXPECT_EQ(target, "sub/camp.chl");
  ASSERT_TRUE(FollowLinks(fs, "abs", &target).ok());
  EXPECT_EQ(target, "/elsewhere/x.chl");
  ASSERT_TRUE(FollowLinks(fs, "camp.chl", &target).ok());
  EXPECT_EQ(target, "camp.chl");
  ASSERT_TRUE(FollowLinks(fs, "new.chl", &target).ok());
  EXPECT_EQ(target, "new.chl");

  // kMaxLinks links are followed; one more is a loop, as the system has it.
  for (int i = 0; i < kMaxLinks; ++i) {
    fs.AddLink("l" + std::to_string(i), i + 1 == kMaxLinks ? "camp.chl" : "l" + std::to_string(i + 1));
  }
  ASSERT_TRUE(FollowLinks(fs, "l0", &target).ok());
  EXPECT_EQ(target, "camp.chl");
  fs.AddLink("too-many", "l0");
  EXPECT_EQ(FollowLinks(fs, "too-many", &target).error, ELOOP);
  fs.AddLink("loop", "loop");
  EXPECT_EQ(FollowLinks(fs, "loop", &target).error, ELOOP);
}

// The walk itself, on a look-up that answers from a table: each link passed is kept with the
// target it held, relative targets go from the link's folder, and a link with an empty target or
// a failing look-up ends the walk with that error and no context.
TEST_F(FileLayerTest, TheWalkKeepsEachLinkAndStopsAtTheFirstNameThatIsNone) {
  const struct {
    const char* name;
    NameHolds holds;
    const char* target;
  } names[] = {
      {"a", NameHolds::kLink, "sub/b"},      {"sub/b", NameHolds::kLink, "/abs/c"},
      {"/abs/c", NameHolds::kLink, "d"},     {"/abs/d", NameHolds::kNothing, ""},
      {"empty", NameHolds::kLink, ""},       {"file", NameHolds::kNoLink, ""},
      {"to-broken", NameHolds::kLink, "broken"},
  };
  std::vector<std::string> looked;
  const LookAtName look = [&](const std::string& name, NameHolds* holds, std::string* target) {
    looked.push_back(name);
    for (const auto& entry : names) {
      if (name != entry.name) continue;
      *holds = entry.holds;
      *target = entry.target;
      return Status::Ok();
    }
    return Status::FromErrno(EIO);
  };

  std::string end;
  std::vector<LinkOnTheWay> links;
  ASSERT_TRUE(WalkLinks(fs, "a", look, &end, &links).ok());
  EXPECT_EQ(end, "/abs/d");
  EXPECT_EQ(links,
            (std::vector<LinkOnTheWay>{{"a", "sub/b"}, {"sub/b", "/abs/c"}, {"/abs/c", "d"}}));
  EXPECT_EQ(looked, (std::vector<std::string>{"a", "sub/b", "/abs/c", "/abs/d"}));

  ASSERT_TRUE(WalkLinks(fs, "file", look, &end).ok());
  EXPECT_EQ(end, "file");

  const Status empty = WalkLinks(fs, "empty", look, &end);
  EXPECT_EQ(empty.error, ENOENT);
  EXPECT_EQ(empty.message, empty.reason);  // no context: the caller adds its own
  const Status broken = WalkLinks(fs, "to-broken", look, &end);
  EXPECT_EQ(broken.error, EIO);
  EXPECT_EQ(broken.message, broken.reason);
}

TEST(StatusTest, ExitStatusOfEveryKind) {
  EXPECT_EQ(ExitStatus(Status::Ok()), 0);
  EXPECT_EQ(ExitStatus(Status::Refusal("Invalid .chl file")), 1);
  EXPECT_EQ(ExitStatus(Status::NotFound("'x' not found")), 1);
  EXPECT_EQ(ExitStatus(Status::Differences()), 2);
  // EPERM is a file error numbered 1, never taken for a refusal.
  const Status eperm = Status::FromErrno(EPERM).In("read", "camp.chl");
  EXPECT_EQ(ExitStatus(eperm), OnThisSystem(1));
  EXPECT_TRUE(eperm.is(StatusKind::kFileError));
  EXPECT_EQ(eperm.message,
            OnThisSystem("cannot read 'camp.chl': Operation not permitted (error 1)"));
  EXPECT_EQ(Status::FromErrno(ENOSPC).In("write", "qbst.exe", " at offset 415688").message,
            OnThisSystem("cannot write 'qbst.exe' at offset 415688: No space left on device "
                         "(error 28)"));
}

}  // namespace
}  // namespace quib
