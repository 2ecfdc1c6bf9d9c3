// The locks and held temporaries over the in-memory layer: a lock taken with patience, what a
// remover of abandoned temporaries takes and leaves, and the safe replace's second look at the
// name right before its rename and its rewrite in place. (Which locks exclude which is the file
// seam's contract, testing/file_system_contract.h.)
#include "base/file_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/replace_file.h"
#include "testing/memory_file_system.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

std::unique_ptr<File> OpenRead(MemoryFileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file;
  EXPECT_TRUE(fs.OpenForReading(path, &file).ok()) << path;
  return file;
}

TEST(FileLockTest, LockWithPatienceGivesUpOnlyOnALockHeldElsewhere) {
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", ByteVector(10, 1));
  auto writer = OpenRead(fs, "camp.chl");
  auto reader = OpenRead(fs, "camp.chl");
  ASSERT_TRUE(writer->Lock(false).ok());
  bool held = true;
  const Status refused = LockWithPatience(fs, *reader, LockKind::kShared, milliseconds(30), &held);
  EXPECT_TRUE(fs.Means(refused.error, FileCondition::kLockHeld));
  EXPECT_FALSE(held);
  const Status line = LockForReading(fs, *reader, "camp.chl", &held);
  EXPECT_TRUE(line.is(StatusKind::kRefusal));
  EXPECT_EQ(line.message, "'camp.chl' is locked by another program that is writing it; "
                          "nothing read (try again when it has finished)");
  // A layer that cannot lock the file: the reader goes on without the lock.
  (void)writer->Close();
  fs.fault = Inject({FileOp::kLockShared, ENOLCK});
  EXPECT_TRUE(LockWithPatience(fs, *reader, LockKind::kShared, milliseconds(0), &held).ok());
  EXPECT_FALSE(held);
  EXPECT_EQ(fs.SharedLocks("camp.chl"), 0u);
}

TEST(FileLockTest, HeldTemporariesStayAndAbandonedOnesGo) {
  MemoryFileSystem fs;
  const ByteVector bytes(100, 7);
  fs.AddFolder("d");
  std::string held_name;
  std::unique_ptr<File> held;
  ASSERT_TRUE(CreateHeldTemporary(fs, "d/.quibchl-save", 0600, &held_name, &held).ok());
  EXPECT_TRUE(fs.Locked(held_name));
  // What a killed run leaves: a file of that naming that nothing holds.
  fs.AddFile("d/.quibchl-save.Ab3xY9", bytes);
  fs.AddFile("d/.quibchl-save.tmp007", bytes);
  // Everything else stays: other names, another program's temporaries, a link, a folder, a
  // device or FIFO, a file this user may not open.
  const std::vector<std::string> kept = {
      "d/.quibchl-save", "d/.quibchl-save.", "d/.quibchl-save.ab.c", "d/.quibchl-save.a-b",
      "d/quibchl-save.Ab3xY9", "d/.quibtask-save.Ab3xY9", "d/camp.chl",
      // Letters and digits, but not six of them: never a name the layers give.
      "d/.quibchl-save.AB", "d/.quibchl-save.Ab3xY", "d/.quibchl-save.Ab3xY9Z",
      "d/.quibchl-save.toolongname"};
  for (const std::string& name : kept) fs.AddFile(name, bytes);
  fs.AddLink("d/.quibchl-save.link01", "camp.chl");
  fs.AddFolder("d/.quibchl-save.dir001");
  fs.AddFile("d/.quibchl-save.fifo01", {});
  fs.At("d/.quibchl-save.fifo01").special = true;
  fs.AddFile("d/.quibchl-save.theirs", bytes, 0);
  RemoveAbandonedTemporaries(fs, "d", ".quibchl-save");
  EXPECT_FALSE(fs.Exists("d/.quibchl-save.Ab3xY9"));
  EXPECT_FALSE(fs.Exists("d/.quibchl-save.tmp007"));
  EXPECT_TRUE(fs.Exists(held_name));
  for (const std::string& name : kept) EXPECT_TRUE(fs.Exists(name)) << name;
  for (const char* name : {"d/.quibchl-save.link01", "d/.quibchl-save.dir001",
                           "d/.quibchl-save.fifo01", "d/.quibchl-save.theirs"}) {
    EXPECT_TRUE(fs.Exists(name)) << name;
  }
  // Closed (its run ended without removing it), the temporary is abandoned.
  ASSERT_TRUE(held->Close().ok());
  RemoveAbandonedTemporaries(fs, "d", ".quibchl-save");
  EXPECT_FALSE(fs.Exists(held_name));
}

TEST(FileLockTest, AReplaceRemovesItsOwnAbandonedTemporariesBesideTheFile) {
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", ByteVector(15105, 1));
  fs.AddFile(".quibtask-save.Q1w2E3", ByteVector(15105, 2));  // a killed save's
  fs.AddFile(".quibchl-save.Q1w2E3", ByteVector(15105, 2));   // another program's
  ASSERT_TRUE(ReplaceFile(fs, "camp.chl", ByteVector(15105, 3), "quibtask").ok());
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{".quibchl-save.Q1w2E3", "camp.chl"}));
  EXPECT_EQ(fs.Contents("camp.chl"), ByteVector(15105, 3));
}

TEST(FileLockTest, ACopyTakenByARemoverBeforeItsRenameIsMadeOnceMore) {
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", ByteVector(15105, 1));
  // Right before the rename, another run removes the closed copy as abandoned.
  bool taken = false;
  fs.fault = [&](FileOp op, const std::string& path) {
    if (op == FileOp::kRename && !taken) {
      taken = true;
      fs.fault = nullptr;
      (void)fs.Remove(path);
    }
    return 0;
  };
  ASSERT_TRUE(ReplaceFile(fs, "camp.chl", ByteVector(15105, 3), "quibchl").ok());
  EXPECT_EQ(fs.Contents("camp.chl"), ByteVector(15105, 3));
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
}

// Another file put at the name while the copy is flushed, or before a rewrite in place takes
// its lock: the replace looks again and writes nothing.
TEST(FileLockTest, AFilePutInPlaceDuringTheSaveIsNeverReplaced) {
  const ByteVector old(15105, 1);
  const ByteVector theirs(15105, 9);
  const struct {
    const char* what;
    FileOp at;       // the operation during which the file is swapped
    bool in_place;   // a second name makes it a rewrite in place
  } cases[] = {
      {"during the copy's flush", FileOp::kSync, false},
      {"during the copy's close", FileOp::kClose, false},
      {"while a rewrite in place waits for its lock", FileOp::kLock, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.AddFile("camp.chl", old);
    if (c.in_place) fs.At("camp.chl").links = 2;
    FileIdentity identity;
    ASSERT_TRUE(IdentifyFile(fs, "camp.chl", &identity).ok());
    bool swapped = false;
    fs.fault = [&](FileOp op, const std::string&) {
      if (op == c.at && !swapped) {
        swapped = true;
        (void)fs.Rename("camp.chl", "camp.old");
        fs.AddFile("camp.chl", theirs);
      }
      return 0;
    };
    const Status status = ReplaceFile(fs, "camp.chl", &identity, ByteVector(15105, 3), "quibchl");
    ASSERT_TRUE(swapped);
    EXPECT_EQ(status.message,
              "'camp.chl' now leads to another file; nothing written (move that away first)");
    EXPECT_EQ(fs.Contents("camp.chl"), theirs);
    EXPECT_EQ(fs.Contents("camp.old"), old);
    EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"camp.chl", "camp.old"}));
  }
}

TEST(FileLockTest, ARewriteInPlaceHoldsTheExclusiveLockAndWaitsForReaders) {
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", ByteVector(15105, 1));
  fs.At("camp.chl").links = 2;
  bool locked_while_writing = false;
  fs.fault = [&](FileOp op, const std::string& path) {
    if (op == FileOp::kWrite && path == "camp.chl") locked_while_writing = fs.Locked("camp.chl");
    return 0;
  };
  ASSERT_TRUE(ReplaceFile(fs, "camp.chl", ByteVector(15105, 3), "quibchl").ok());
  EXPECT_TRUE(locked_while_writing);
  EXPECT_FALSE(fs.Locked("camp.chl"));
  // A reader holding its shared lock past the patience: the rewrite writes nothing.
  fs.fault = nullptr;
  auto reader = OpenRead(fs, "camp.chl");
  ASSERT_TRUE(reader->LockShared(false).ok());
  const Status status = ReplaceFile(fs, "camp.chl", ByteVector(15105, 4), "quibchl");
  EXPECT_EQ(status.message, "'camp.chl' is locked by another program that is reading or "
                            "writing it; nothing was written (try again when it has finished)");
  EXPECT_EQ(fs.Contents("camp.chl"), ByteVector(15105, 3));
}

}  // namespace
}  // namespace quib
