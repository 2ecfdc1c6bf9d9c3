// Every file operation of loading and saving made to fail once, and transfers cut short: the
// error line and its number, and the challenge file afterwards (its old bytes or the new ones,
// never a mix, and no copy left beside it).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/replace_file.h"
#include "editor/frame.h"
#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_console.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

const ByteVector kOld(kChallengeSetSize, 0x11);

ChallengeSet NewSet() {
  ChallengeSet set;
  set.bytes.fill(0x22);
  return set;
}
const ByteVector kNew(kChallengeSetSize, 0x22);

// Fails the n-th operation (from 1) on the file system with error, every other one passes.
void FailNth(MemoryFileSystem& fs, int n, int error) {
  fs.fault = [n, error, seen = 0](FileOp, const std::string&) mutable {
    return ++seen == n ? error : 0;
  };
}

enum class After { kOld, kNew };

// One row: the number of the operation that fails (from 1) and that operation as the log shows
// it, the line the editor shows for it (empty: the save goes through), and the file afterwards.
struct Row {
  int n;
  const char* op;
  const char* line;
  After file;
};

// Saves over camp.chl (15105 bytes of 0x11) through Save & Quit with the row's operation
// failing, and checks the row.
void SaveWithFailure(const Row& row, bool in_place) {
  const int n = row.n;
  SCOPED_TRACE(std::to_string(n) + ": " + row.op);
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", kOld);
  ScriptedConsole console;
  Editor editor(console, fs);
  ASSERT_TRUE(LoadChallenge(editor, {"camp.chl"}).ok());
  fs.log.clear();
  editor.challenge_set = NewSet();
  // The copy is refused by the folder (as when it is not writable): saved in place instead.
  int seen = 0;
  fs.fault = [&](FileOp op, const std::string&) {
    ++seen;
    if (in_place && op == FileOp::kCreate) return EACCES;
    return seen == n ? EIO : 0;
  };
  SaveAndQuit(editor);
  ASSERT_GE(fs.log.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(fs.log[n - 1].substr(0, std::string(row.op).size()), row.op) << fs.log[n - 1];
  EXPECT_EQ(editor.message, OnThisSystem(row.line));
  EXPECT_EQ(editor.quit_flag, std::string(row.line).empty());
  EXPECT_EQ(fs.Contents("camp.chl"), row.file == After::kNew ? kNew : kOld);
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
}

// The editor's side of a failing save: its line on the menu, the editor kept open, the file
// old or new. Failures whose line and file base/replace_file_test.cc already pins as they are
// here (the copy's create, write, flush, close and rename; attributes that cannot be read; the
// in-place flush) are not repeated.
TEST(SaveFaultTest, EachOperationOfSavingByCopyFailsOnce) {
  const Row rows[] = {
      {1, "lstat camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      {2, "open camp.chl", "cannot open 'camp.chl' for writing: Input/output error (error 5)",
       After::kOld},
      {3, "info camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      // The copy's lock cannot be taken: it is made unheld (a later run never removes it).
      {6, "lock .quibtask-save", "", After::kNew},
      {7, "lstat .quibtask-save",
       "cannot create a new file beside 'camp.chl': Input/output error (error 5)", After::kOld},
      {10, "chown .quibtask-save",
       "cannot give the new copy of 'camp.chl' its owner: Input/output error (error 5)",
       After::kOld},
      {11, "xattr-write .quibtask-save",
       "cannot give the new copy of 'camp.chl' its attributes: Input/output error (error 5)",
       After::kOld},
      {12, "chmod .quibtask-save",
       "cannot give the new copy of 'camp.chl' its permissions: Input/output error (error 5)",
       After::kOld},
      {13, "info .quibtask-save",
       "cannot look up the new copy of 'camp.chl': Input/output error (error 5)", After::kOld},
      // The old file is closed before the rename (Windows replaces no open file); nothing
      // rides on its close.
      {16, "close camp.chl", "", After::kNew},
      // Right before the rename, under the lock an in-place rewrite takes, the file is
      // opened, its name looked at again and its bytes compared with what the editor loaded.
      {17, "open-read camp.chl",
       "cannot open 'camp.chl' for reading: Input/output error (error 5)", After::kOld},
      {18, "info camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      // The lock cannot be taken: the layer keeps none here, and the save goes on without.
      {19, "lock camp.chl", "", After::kNew},
      {20, "lstat camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      {21, "size camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      {22, "read camp.chl",
       "cannot read the old contents of 'camp.chl': Input/output error (error 5)", After::kOld},
      // Released after the rename: nothing rides on its close.
      {24, "close camp.chl", "", After::kNew},
      // The new bytes are in place; only their durability is in doubt, and the user is told.
      {25, "syncdir .",
       "saved 'camp.chl', but cannot flush its folder to disk: Input/output error (error 5)",
       After::kNew},
  };
  for (const Row& row : rows) SaveWithFailure(row, /*in_place=*/false);
}

TEST(SaveFaultTest, EachOperationOfSavingInPlaceFailsOnce) {
  // Operations 1..5 are the checks and the refused copy, as above; then the lock, taken or
  // gone without where the layer cannot lock, the name looked at again, and the file compared
  // with what the editor loaded (its size, then every byte) under the lock.
  const Row rows[] = {
      {6, "lock camp.chl", "", After::kNew},
      {7, "lstat camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      {8, "size camp.chl", "cannot look up 'camp.chl': Input/output error (error 5)",
       After::kOld},
      {9, "read camp.chl",
       "cannot read the old contents of 'camp.chl': Input/output error (error 5)", After::kOld},
      {10, "write camp.chl", "cannot write 'camp.chl': Input/output error (error 5)", After::kOld},
      {12, "close camp.chl", "cannot close 'camp.chl': Input/output error (error 5)", After::kNew},
  };
  for (const Row& row : rows) SaveWithFailure(row, /*in_place=*/true);
}

TEST(SaveFaultTest, ShortTransfersAndAFullDiskStillSaveWholeFiles) {
  const struct {
    const char* what;
    std::size_t max_transfer;
    std::size_t room;  // bytes free beyond the old file
  } cases[] = {
      {"every transfer one byte", 1, SIZE_MAX},
      {"transfers of 4096 bytes", 4096, SIZE_MAX},
      {"no room for a copy: rewritten in place", SIZE_MAX, 100},
      {"no room at all, short transfers", 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.AddFile("camp.chl", kOld);
    fs.max_transfer = c.max_transfer;
    if (c.room != SIZE_MAX) fs.capacity = kChallengeSetSize + c.room;
    const Status status = ReplaceFile(fs, "camp.chl", NewSet().bytes, "quibtask");
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(fs.Contents("camp.chl"), kNew);
    EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
  }
}

TEST(LoadFaultTest, EachOperationOfLoadingFailsOnceAndTheFileIsOnlyRead) {
  // The number is the exit status quibtask stops with, the line what it prints after
  // "quibtask: " on standard error. EPERM is a file error numbered 1 like a refusal's status,
  // but never printed as one.
  const struct {
    int error;
    const char* reason;
  } errors[] = {{EIO, "Input/output error"},
                {EPERM, "Operation not permitted"},
                {EMFILE, "Too many open files"}};
  // The file is read under a shared lock (operation 4; one that cannot be taken is gone
  // without), then kept open for the save.
  const struct {
    int n;
    const char* op;
    bool open;   // the open's failure is 103, whatever the system said
    const char* what;
    std::size_t operations;  // in all: a file that was opened is closed again
  } rows[] = {
      {1, "open camp.chl", true, "open 'camp.chl' for reading and writing", 1},
      {2, "lstat camp.chl", false, "look up 'camp.chl'", 3},
      {3, "info camp.chl", false, "look up 'camp.chl'", 4},
      {5, "read camp.chl", false, "read 'camp.chl'", 6},
  };
  for (const auto& e : errors) {
    for (const auto& row : rows) {
      const int n = row.n;
      SCOPED_TRACE(std::string(row.op) + ": " + e.reason);
      MemoryFileSystem fs;
      fs.AddFile("camp.chl", kOld);
      FailNth(fs, n, e.error);
      ScriptedConsole console;
      Editor editor(console, fs);
      const Status status = LoadChallenge(editor, {"camp.chl"});
      const int number = row.open ? 103 : e.error;
      EXPECT_TRUE(fs.log[n - 1].starts_with(row.op)) << fs.log[n - 1];
      EXPECT_TRUE(status.is(StatusKind::kFileError));
      EXPECT_EQ(ExitStatus(status), number);
      EXPECT_EQ(status.message, std::string("cannot ") + row.what + ": " + OnThisSystem(e.reason) +
                                    " (error " + std::to_string(number) + ")");
      EXPECT_EQ(fs.Contents("camp.chl"), kOld);
      EXPECT_EQ(fs.log.size(), row.operations);
      EXPECT_EQ(fs.log.back().substr(0, 5), n == 1 ? "open " : "close");
    }
  }
}

TEST(LoadFaultTest, ShortReadsLoadTheWholeFile) {
  for (const std::size_t max_transfer : {std::size_t{1}, std::size_t{1000}, std::size_t{7000}}) {
    MemoryFileSystem fs;
    const ByteVector bytes = Pattern(kChallengeSetSize, 0, 7);
    fs.AddFile("camp.chl", bytes);
    fs.max_transfer = max_transfer;
    ScriptedConsole console;
    Editor editor(console, fs);
    ASSERT_TRUE(LoadChallenge(editor, {"camp.chl"}).ok());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), editor.challenge_set.bytes.begin()));
  }
}

// A file another program holds the exclusive lock of past the patience (a rewrite in place
// that does not end) is not loaded: a line on standard error, nothing read. Once it is
// released, the load keeps the file open, unlocked, for the save.
TEST(LoadFaultTest, AFileAWriterHoldsLockedIsNotLoadedAndALoadedOneIsKeptOpen) {
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", kOld);
  std::unique_ptr<File> writer;
  ASSERT_TRUE(fs.OpenExisting("camp.chl", &writer).ok());
  ASSERT_TRUE(writer->Lock(false).ok());
  ScriptedConsole console;
  Editor editor(console, fs);
  const Status status = LoadChallenge(editor, {"camp.chl"});
  EXPECT_TRUE(status.is(StatusKind::kRefusal));
  EXPECT_EQ(ExitStatus(status), 1);
  EXPECT_EQ(status.message, "");
  EXPECT_EQ(editor.refusal_detail, "'camp.chl' is locked by another program that is writing "
                                   "it; nothing read (try again when it has finished)");
  EXPECT_EQ(fs.log.back(), "close camp.chl");
  ASSERT_TRUE(writer->Close().ok());
  ASSERT_TRUE(LoadChallenge(editor, {"camp.chl"}).ok());
  EXPECT_NE(editor.challenge_identity.held, nullptr);
  EXPECT_EQ(fs.SharedLocks("camp.chl"), 0u);
  EXPECT_FALSE(fs.Locked("camp.chl"));
}

}  // namespace
}  // namespace quib
