// A save never replaces contents the editor did not load: a campaign changed on disk while it
// is edited (by quibchl, a copy over it, another editor) is left as it is, the edits go beside
// it, the menu says so, and only the S right after that line replaces the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "editor/frame.h"
#include "editor/kept_edits.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_console.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector Pattern(std::size_t size, std::uint8_t seed) {
  ByteVector bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

ByteVector Bytes(const ChallengeSet& set) { return ByteVector(set.bytes.begin(), set.bytes.end()); }

constexpr char kWarning[] =
    "    camp.chl changed since opened: edits kept in camp.chl.save; S replaces it";

// How the file stands when the editor starts, and which save path it takes.
enum class Path {
  kByCopy,    // one name, a writable folder: a copy renamed over it
  kInPlace,   // a second name (a hard link): rewritten in place
};

// One editor on an in-memory disk, watched for kept edits as main watches it.
struct Session {
  ~Session() { StopWatchingForKeptEdits(); }

  // Loads camp.chl (absent when old is empty) and edits a byte.
  void Open(const ByteVector& old, Path path = Path::kByCopy) {
    if (!old.empty()) fs.AddFile("camp.chl", old, 0600);
    if (path == Path::kInPlace) fs.At("camp.chl").links = 2;
    ASSERT_TRUE(LoadChallenge(editor, {"camp.chl"}).ok());
    WatchForKeptEdits(fs, "camp.chl", editor.challenge_set.bytes);
    editor.challenge_set.bytes[3000] ^= 0x5a;
    edited = Bytes(editor.challenge_set);
  }
  // Presses keys on the main menu, one pass each.
  void Press(const std::string& keys) {
    for (char key : keys) {
      console.Keys(std::string(1, key));
      MainMenu(editor);
    }
  }
  // The message row of the menu drawn next.
  std::string MessageRow() {
    EXPECT_THROW(MainMenu(editor), KeyboardClosed);
    return console.Row(22);
  }
  // What another program writes into camp.chl, keeping its inode.
  void Overwrite(const ByteVector& bytes) { fs.At("camp.chl").data = bytes; }

  MemoryFileSystem fs;
  ScriptedConsole console;
  Editor editor{console, fs};
  ByteVector edited;
};

// The file changed after it was loaded, in each way that keeps its inode, on both save
// paths: nothing written to it, the edits whole in camp.chl.save, the warning; then S
// replaces it.
TEST(ChangedFileTest, AChangedFileIsLeftAloneAndTheEditsKeptThenSAgainReplacesIt) {
  const ByteVector old = Pattern(kChallengeSetSize, 1);
  ByteVector changed_late = old;
  changed_late[kChallengeSetSize - 1] ^= 1;  // the last byte alone
  ByteVector grown = old;
  grown.push_back(0);
  ByteVector long_old = Pattern(20000, 3);  // 15105 bytes of campaign, then more the s.editor keeps
  ByteVector long_changed = long_old;
  long_changed[19999] ^= 1;  // past the campaign's bytes
  const struct {
    const char* name;
    ByteVector loaded;
    ByteVector theirs;
  } cases[] = {
      {"another campaign written over it", old, Pattern(kChallengeSetSize, 9)},
      {"its last byte changed", old, changed_late},
      {"a byte added", old, grown},
      {"cut short", old, ByteVector(old.begin(), old.begin() + 100)},
      {"a byte past the campaign changed", long_old, long_changed},
      {"the part past the campaign cut off", long_old,
       ByteVector(long_old.begin(), long_old.begin() + kChallengeSetSize)},
  };
  for (const Path path : {Path::kByCopy, Path::kInPlace}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (path == Path::kInPlace ? ", in place" : ", by copy"));
      Session s;
      s.Open(c.loaded, path);
      s.Overwrite(c.theirs);
      s.Press("S");
      EXPECT_FALSE(s.editor.quit_flag);
      EXPECT_EQ(s.fs.Contents("camp.chl"), c.theirs);
      EXPECT_EQ(s.fs.Contents("camp.chl.save"), s.edited);
      EXPECT_EQ(Bytes(s.editor.challenge_set), s.edited);
      EXPECT_EQ(s.MessageRow(), kWarning);
      s.Press("S");
      EXPECT_TRUE(s.editor.quit_flag);
      EXPECT_EQ(s.fs.Contents("camp.chl"), s.edited);
      EXPECT_EQ(s.fs.Contents("camp.chl.save"), s.edited);
      EXPECT_EQ(s.fs.Paths(), (std::vector<std::string>{"camp.chl", "camp.chl.save"}));
    }
  }
}

// The comparison is made right before the rename or the rewrite, under the lock the rewrite
// takes: a change that comes while the copy is written and flushed, or while that lock is
// being taken, is seen as one made before S.
TEST(ChangedFileTest, AChangeWhileTheSaveIsUnderWayIsSeen) {
  const ByteVector old = Pattern(kChallengeSetSize, 1);
  const ByteVector theirs = Pattern(kChallengeSetSize, 9);
  const struct {
    const char* name;
    Path path;
    FileOp op;
    const char* on;
  } cases[] = {
      {"while the copy is flushed", Path::kByCopy, FileOp::kSync, ".quibtask-save.tmp001"},
      {"as the file is locked before the rename", Path::kByCopy, FileOp::kLock, "camp.chl"},
      {"as the file is locked before the rewrite", Path::kInPlace, FileOp::kLock, "camp.chl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Open(old, c.path);
    bool done = false;
    s.fs.fault = [&](FileOp op, const std::string& on) {
      if (!done && op == c.op && on == c.on) {
        done = true;
        s.Overwrite(theirs);
      }
      return 0;
    };
    s.Press("S");
    EXPECT_TRUE(done);
    EXPECT_FALSE(s.editor.quit_flag);
    EXPECT_EQ(s.fs.Contents("camp.chl"), theirs);
    EXPECT_EQ(s.fs.Contents("camp.chl.save"), s.edited);
    EXPECT_EQ(s.MessageRow(), kWarning);
    EXPECT_EQ(s.fs.Paths(), (std::vector<std::string>{"camp.chl", "camp.chl.save"}));
  }
}

// Any other key clears the warning, and the S after it compares again: the file is still not
// what was loaded, so the edits are kept once more (FILE.save.1) and nothing is written.
TEST(ChangedFileTest, AnotherKeyClearsTheWarningAndTheNextSChecksAgain) {
  Session s;
  const ByteVector theirs = Pattern(kChallengeSetSize, 9);
  s.Open(Pattern(kChallengeSetSize, 1));
  s.Overwrite(theirs);
  s.Press("SX");
  EXPECT_EQ(s.MessageRow(), "");
  s.Press("S");
  EXPECT_FALSE(s.editor.quit_flag);
  EXPECT_EQ(s.fs.Contents("camp.chl"), theirs);
  EXPECT_EQ(s.fs.Contents("camp.chl.save.1"), s.edited);
  EXPECT_EQ(s.MessageRow(),
            "    camp.chl changed since opened: edits kept in camp.chl.save.1; S replaces it");
  s.Press("S");
  EXPECT_TRUE(s.editor.quit_flag);
  EXPECT_EQ(s.fs.Contents("camp.chl"), s.edited);
}

// A campaign new at start: a file that has appeared under its name is not replaced unseen,
// whether it came before S or while the copy was flushed; S again replaces that file.
TEST(ChangedFileTest, AFileThatAppearedWhereNoneWasIsLeftAlone) {
  const ByteVector theirs = Pattern(kChallengeSetSize, 9);
  for (const bool during_the_save : {false, true}) {
    SCOPED_TRACE(during_the_save ? "while the copy is flushed" : "before S");
    Session s;
    s.Open({});
    ASSERT_TRUE(s.editor.file_is_new);
    s.fs.fault = [&](FileOp op, const std::string& on) {
      if (op == FileOp::kSync && on.starts_with(".quibtask-save.") && !s.fs.Exists("camp.chl")) {
        s.fs.AddFile("camp.chl", theirs);
      }
      return 0;
    };
    if (!during_the_save) s.fs.AddFile("camp.chl", theirs);
    s.Press("S");
    s.fs.fault = nullptr;
    EXPECT_FALSE(s.editor.quit_flag);
    EXPECT_EQ(s.fs.Contents("camp.chl"), theirs);
    EXPECT_EQ(s.fs.Contents("camp.chl.save"), s.edited);
    EXPECT_EQ(s.MessageRow(), kWarning);
    EXPECT_EQ(s.fs.Paths(), (std::vector<std::string>{"camp.chl", "camp.chl.save"}));
    s.Press("S");
    EXPECT_TRUE(s.editor.quit_flag);
    EXPECT_EQ(s.fs.Contents("camp.chl"), s.edited);
  }
}

// What is no change: the same bytes written again, and the file gone (made anew, as before).
// A save that finds the file as loaded writes it and keeps nothing.
TEST(ChangedFileTest, TheSameBytesOrNoFileAtAllAreNoChange) {
  const ByteVector old = Pattern(kChallengeSetSize, 1);
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "the same bytes again");
    Session s;
    s.Open(old);
    if (removed) {
      ASSERT_TRUE(s.fs.Remove("camp.chl").ok());
    } else {
      s.Overwrite(old);
    }
    s.Press("S");
    EXPECT_TRUE(s.editor.quit_flag) << s.editor.message;
    EXPECT_EQ(s.fs.Contents("camp.chl"), s.edited);
    EXPECT_FALSE(s.fs.Exists("camp.chl.save"));
  }
}

// The edits cannot be kept (the folder takes no new file): nothing is written to the file
// all the same, and the line says why they were not kept.
TEST(ChangedFileTest, EditsThatCannotBeKeptAreSaidSo) {
  Session s;
  const ByteVector theirs = Pattern(kChallengeSetSize, 9);
  s.Open(Pattern(kChallengeSetSize, 1), Path::kInPlace);
  s.fs.fault = Inject({FileOp::kCreateNew, EACCES, [](const std::string&) { return true; }, 1, 1000});
  s.Overwrite(theirs);
  s.Press("S");
  EXPECT_FALSE(s.editor.quit_flag);
  EXPECT_EQ(s.fs.Contents("camp.chl"), theirs);
  EXPECT_EQ(s.editor.message,
            OnThisSystem("camp.chl changed since opened; the unsaved edits could not be kept: "
                         "cannot create " + Quoted("camp.chl.save") +
                         ": Permission denied (error 13); S replaces it"));
  s.fs.fault = nullptr;
  s.Press("S");
  EXPECT_TRUE(s.editor.quit_flag);
  EXPECT_EQ(s.fs.Contents("camp.chl"), s.edited);
}

}  // namespace
}  // namespace quib
