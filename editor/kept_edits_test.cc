// The kept edits over the in-memory file layer: their names, the first free one, each failure
// and its line, nothing when nothing is unsaved, and the next start's look for the newest.
// Errors are the layer's own (FileSystem::ErrorOf), so the same cases hold on every system.
#include "editor/kept_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <string>
#include <vector>

#include "base/folder_separator.h"
#include "base/status.h"
#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using Campaign = std::array<std::uint8_t, 15105>;

TEST(KeptEditsNameTest, NamesAndTheirNumbers) {
  EXPECT_EQ(KeptEditsName("maps/camp.chl", 0), "maps/camp.chl.save");
  EXPECT_EQ(KeptEditsName("camp.chl", 7), "camp.chl.save.7");
  EXPECT_EQ(KeptEditsName("camp.chl", 999), "camp.chl.save.999");
  const struct {
    const char* tail;
    int number;
  } cases[] = {
      {"", 0},     {".1", 1},    {".42", 42}, {".999", 999}, {".0", -1},  {".01", -1},
      {".1000", -1}, {".", -1},  {".x", -1},  {".1x", -1},   {"d", -1},   {"..1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(KeptEditsNumber(c.tail), c.number) << c.tail;
}

// The one rule for a name too long for ".save.999" on every system (255 bytes an entry): the
// file's own entry cut at a character's start to at most 245 bytes, then "~" and ".save";
// the folders before it as they are.
TEST(KeptEditsNameTest, ALongNameIsCutToFitAndMarked) {
  const std::string c245(245, 'c');
  const std::string folder = std::string(300, 'f') + "/";  // a folder's name is not cut
  const struct {
    std::string file;
    std::string stem;
  } cases[] = {
      {std::string(246, 'c'), std::string(246, 'c') + ".save"},
      {std::string(247, 'c'), c245 + "~.save"},
      {std::string(252, 'c'), c245 + "~.save"},
      {folder + std::string(400, 'c'), folder + c245 + "~.save"},
      {"maps/" + std::string(246, 'c'), "maps/" + std::string(246, 'c') + ".save"},
      // A character of 2, 3 and 4 bytes across byte 245 is left out whole.
      {std::string(244, 'c') + "\xC3\xA9" + "xx", std::string(244, 'c') + "~.save"},
      {std::string(243, 'c') + "\xE2\x82\xAC" + "xx", std::string(243, 'c') + "~.save"},
      {std::string(242, 'c') + "\xF0\x9F\x98\x80" + "xx", std::string(242, 'c') + "~.save"},
      {std::string(241, 'c') + "\xF0\x9F\x98\x80" + "xxx", std::string(241, 'c') + "\xF0\x9F\x98\x80~.save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.size());
    EXPECT_EQ(KeptEditsStem(c.file), c.stem);
    EXPECT_EQ(KeptEditsName(c.file, 0), c.stem);
    EXPECT_EQ(KeptEditsName(c.file, 999), c.stem + ".999");
    const std::string entry = c.stem.substr(c.stem.find_last_of('/') + 1) + ".999";
    EXPECT_LE(entry.size(), kMostEntryBytes);
  }
}

class KeptEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFolder("maps");
    fs_.AddFile(kFile, std::vector<std::uint8_t>(15105, 0x41), 0640);
    campaign_.fill(0x41);
  }
  void TearDown() override { StopWatchingForKeptEdits(); }

  // Watches the campaign as loaded, edits one byte and keeps the edits.
  std::string EditAndKeep(const std::string& file = kFile) {
    WatchForKeptEdits(fs_, file, campaign_);
    campaign_[100] = 0x42;
    return KeepEditsNow();
  }
  std::vector<std::uint8_t> Edited() const {
    return std::vector<std::uint8_t>(campaign_.begin(), campaign_.end());
  }
  // ": REASON (error N)" for the layer's error for condition.
  std::string Tail(FileCondition condition) const {
    const Status error = fs_.ErrorOf(condition);
    return ": " + error.reason + " (error " + std::to_string(error.error) + ")";
  }
  // A whole campaign, as kept edits hold one.
  static std::vector<std::uint8_t> Whole() { return std::vector<std::uint8_t>(15105, 0x42); }
  std::vector<std::string> KeptNames() const {
    std::vector<std::string> names;
    for (const std::string& p : fs_.Paths()) {
      if (p.starts_with("maps/camp.chl.save")) names.push_back(p);
    }
    return names;
  }

  static constexpr char kFile[] = "maps/camp.chl";
  MemoryFileSystem fs_;
  Campaign campaign_;
};

TEST_F(KeptEditsTest, NothingUnsavedWritesNothingAndSaysNothing) {
  WatchForKeptEdits(fs_, kFile, campaign_);
  campaign_[7] = 0x00;
  campaign_[7] = 0x41;  // changed and changed back: as loaded
  EXPECT_EQ(KeepEditsNow(), "");

  WatchForKeptEdits(fs_, kFile, campaign_);
  campaign_[7] = 0x00;
  StopWatchingForKeptEdits();  // the user chose to leave
  EXPECT_EQ(KeepEditsNow(), "");

  WatchForKeptEdits(fs_, kFile, campaign_);
  campaign_[8] = 0x00;
  EXPECT_NE(KeepEditsNow(), "");
  ASSERT_TRUE(fs_.Remove("maps/camp.chl.save").ok());
  EXPECT_EQ(KeepEditsNow(), "");  // kept once: no longer watched
  EXPECT_EQ(KeptNames(), std::vector<std::string>{});
}

// What stands beside the file already, and the name the kept edits take: the file's bits,
// its bytes, nothing else touched.
TEST_F(KeptEditsTest, TakeTheFirstFreeName) {
  const struct {
    const char* name;
    std::vector<std::string> present;  // "link:" a link to a file, "dangling:", "dir:"
    const char* kept;
  } cases[] = {
      {"nothing there", {}, "maps/camp.chl.save"},
      {"earlier kept edits", {"camp.chl.save"}, "maps/camp.chl.save.1"},
      {"two of them", {"camp.chl.save", "camp.chl.save.1"}, "maps/camp.chl.save.2"},
      {"a gap", {"camp.chl.save", "camp.chl.save.2"}, "maps/camp.chl.save.1"},
      {"a link to a file", {"link:camp.chl.save"}, "maps/camp.chl.save.1"},
      {"a dangling link", {"dangling:camp.chl.save"}, "maps/camp.chl.save.1"},
      {"a folder", {"dir:camp.chl.save"}, "maps/camp.chl.save.1"},
  };
  const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs_ = MemoryFileSystem();
    SetUp();
    fs_.AddFile("maps/outside", earlier);
    for (const std::string& p : c.present) {
      const std::size_t colon = p.find(':');
      const std::string name = "maps/" + p.substr(colon + 1);
      const std::string kind = colon == std::string::npos ? "" : p.substr(0, colon);
      if (kind == "link") fs_.AddLink(name, "maps/outside");
      if (kind == "dangling") fs_.AddLink(name, "maps/nowhere");
      if (kind == "dir") fs_.AddFolder(name);
      if (kind.empty()) fs_.AddFile(name, earlier);
    }
    EXPECT_EQ(EditAndKeep(), "the unsaved edits are in " + Quoted(c.kept));
    EXPECT_EQ(fs_.Contents(c.kept), Edited());
    EXPECT_EQ(fs_.Find(c.kept)->mode, 0640u);
    for (const std::string& p : c.present) {
      if (p.find(':') == std::string::npos) {
        EXPECT_EQ(fs_.Contents("maps/" + p), earlier);
      }
    }
    EXPECT_EQ(fs_.Contents("maps/outside"), earlier);
    EXPECT_FALSE(fs_.Exists("maps/nowhere"));
    EXPECT_EQ(fs_.Contents(kFile), std::vector<std::uint8_t>(15105, 0x41));
  }
}

TEST_F(KeptEditsTest, OfANewFileHaveANewFilesBits) {
  ASSERT_TRUE(fs_.Remove(kFile).ok());
  EXPECT_EQ(EditAndKeep(), "the unsaved edits are in " + Quoted("maps/camp.chl.save"));
  EXPECT_EQ(fs_.Find("maps/camp.chl.save")->mode, fs_.NewFileMode());
  EXPECT_FALSE(fs_.Exists(kFile));
}

TEST_F(KeptEditsTest, AllThousandNamesTaken) {
  fs_.AddFile("maps/camp.chl.save", {'x'});
  for (int n = 1; n < 1000; ++n) fs_.AddFile(KeptEditsName(kFile, n), {'x'});
  EXPECT_EQ(EditAndKeep(), "the unsaved edits could not be kept: cannot create " +
                           Quoted("maps/camp.chl.save.999") + Tail(FileCondition::kExists));
  EXPECT_FALSE(fs_.Exists("maps/camp.chl.save.1000"));
  EXPECT_EQ(fs_.Contents("maps/camp.chl.save.999"), std::vector<std::uint8_t>{'x'});
}

// Each failure, its line, and what it leaves: never a part of the campaign.
TEST_F(KeptEditsTest, AFailureSaysWhatFailedAndLeavesNoPart) {
  const struct {
    const char* name;
    FileOp op;
    FileCondition condition;
    std::string line;  // before the error's tail
    bool left;         // the kept edits stay, whole
  } cases[] = {
      {"create", FileOp::kCreateNew, FileCondition::kFolderRefuses,
       "the unsaved edits could not be kept: cannot create " + Quoted("maps/camp.chl.save"), false},
      {"write", FileOp::kWrite, FileCondition::kNoRoom,
       "the unsaved edits could not be kept: cannot write " + Quoted("maps/camp.chl.save"), false},
      {"flush", FileOp::kSync, FileCondition::kNoRoom,
       "the unsaved edits are in " + Quoted("maps/camp.chl.save") +
       ", but it could not be flushed to disk",
       true},
      {"close", FileOp::kClose, FileCondition::kNoRoom,
       "the unsaved edits are in " + Quoted("maps/camp.chl.save") +
       ", but it could not be flushed to disk",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs_ = MemoryFileSystem();
    SetUp();
    fs_.fault = Inject({c.op, fs_.ErrorOf(c.condition).error});
    EXPECT_EQ(EditAndKeep(), c.line + Tail(c.condition));
    fs_.fault = nullptr;
    if (c.left) {
      EXPECT_EQ(fs_.Contents("maps/camp.chl.save"), Edited());
    } else {
      EXPECT_EQ(KeptNames(), std::vector<std::string>{});
    }
  }
}

TEST_F(KeptEditsTest, AFullDiskPartWayLeavesNoPart) {
  fs_.capacity = 15105 + 1000;  // the file and a part of its kept edits
  EXPECT_EQ(EditAndKeep(), "the unsaved edits could not be kept: cannot write " +
                           Quoted("maps/camp.chl.save") + Tail(FileCondition::kNoRoom));
  EXPECT_EQ(KeptNames(), std::vector<std::string>{});
}

// The line names the kept edits as every line of the system names a file, the number inside
// the quotes: a name with a blank in single quotes on POSIX, in double quotes on Windows (as
// cmd.exe takes it); the file itself, where no kept-edits name fits, likewise.
TEST_F(KeptEditsTest, TheLineQuotesANameWithABlankAsTheSystemsLinesDo) {
  const std::string file = "maps/My Campaign.chl";
  fs_.AddFile(file, std::vector<std::uint8_t>(15105, 0x41));
  fs_.AddFile(file + ".save", {'x'});
  const std::string quote = BackslashSeparatesFolders() ? "\"" : "'";
  EXPECT_EQ(EditAndKeep(file),
            "the unsaved edits are in " + quote + "maps/My Campaign.chl.save.1" + quote);
  StopWatchingForKeptEdits();
  campaign_.fill(0x41);
  const std::string deep = "maps/My " + std::string(4087, 'c');  // 4095 bytes
  EXPECT_EQ(EditAndKeep(deep), "the unsaved edits could not be kept: cannot name a copy of " +
                                   quote + deep + quote + Tail(FileCondition::kNameTooLong));
}

TEST_F(KeptEditsTest, ANameWithNoRoomForTheSuffixNamesTheFile) {
  const std::string deep = "maps/" + std::string(4090, 'c');
  EXPECT_EQ(EditAndKeep(deep), "the unsaved edits could not be kept: cannot name a copy of " +
                                   Quoted(deep) + Tail(FileCondition::kNameTooLong));
  EXPECT_EQ(KeptNames(), std::vector<std::string>{});
}

// The line names the kept edits as every error line names a file: a control byte escaped,
// while the file itself gets the name byte for byte.
TEST_F(KeptEditsTest, TheLineShowsControlBytesInTheNameEscaped) {
  const std::string file = "maps/c\x1b[2Jamp.chl";
  EXPECT_EQ(EditAndKeep(file), "the unsaved edits are in " + Quoted("maps/c\\x1B[2Jamp.chl.save"));
  EXPECT_EQ(fs_.Contents(file + ".save"), Edited());
  WatchForKeptEdits(fs_, file, campaign_);
  campaign_[200] = 0x43;
  EXPECT_EQ(KeepEditsNow(), "the unsaved edits are in " + Quoted("maps/c\\x1B[2Jamp.chl.save.1"));
}

TEST_F(KeptEditsTest, TheNextStartFindsTheNewest) {
  EXPECT_EQ(FindKeptEdits(fs_, kFile).count, 0);
  EXPECT_EQ(FindKeptEdits(fs_, kFile).newest, "");
  // Not kept edits: other names, a link, a folder, those of another file.
  for (const char* other : {"camp.chl.saved", "camp.chl.save.x", "camp.chl.save.",
                            "camp.chl.save.0", "camp.chl.save.01", "camp.chl.save.1000",
                            "other.chl.save", "camp.chl"}) {
    if (!fs_.Exists(std::string("maps/") + other)) fs_.AddFile(std::string("maps/") + other, Whole());
  }
  fs_.AddFolder("maps/camp.chl.save.7");
  fs_.AddLink("maps/camp.chl.save.8", "maps/other.chl.save");
  fs_.AddFile("camp.chl.save", Whole());  // beside another file of that name
  EXPECT_EQ(FindKeptEdits(fs_, kFile).count, 0);

  const struct {
    const char* name;
    std::int64_t time;
  } kept[] = {{"maps/camp.chl.save", 300}, {"maps/camp.chl.save.3", 100},
              {"maps/camp.chl.save.12", 300}, {"maps/camp.chl.save.5", 200}};
  for (const auto& k : kept) {
    fs_.AddFile(k.name, Whole());
    fs_.At(k.name).modified_ns = k.time;
  }
  const FoundKeptEdits found = FindKeptEdits(fs_, kFile);
  EXPECT_EQ(found.count, 4);
  EXPECT_EQ(found.newest, "maps/camp.chl.save.12");  // written last with .save; the higher

  fs_.At("maps/camp.chl.save.3").modified_ns = 400;
  EXPECT_EQ(FindKeptEdits(fs_, kFile).newest, "maps/camp.chl.save.3");
  // Named as the file was given.
  EXPECT_EQ(FindKeptEdits(fs_, "camp.chl").newest, "camp.chl.save");
}

// Names compared as the file layer compares them: byte for byte, or (as on Windows) without
// regard to ASCII case.
TEST_F(KeptEditsTest, TheNextStartComparesNamesAsTheLayerDoes) {
  fs_.AddFile("maps/CAMP.CHL.SAVE.2", Whole());
  fs_.AddFile("maps/Camp.chl.Save", Whole());
  fs_.At("maps/CAMP.CHL.SAVE.2").modified_ns = 200;
  fs_.At("maps/Camp.chl.Save").modified_ns = 100;
  fs_.AddFile("maps/\xC3\x87" "amp.chl.save", Whole());  // case beyond ASCII is not folded
  EXPECT_EQ(FindKeptEdits(fs_, kFile).count, 0);
  fs_.names_ignore_ascii_case = true;
  const FoundKeptEdits found = FindKeptEdits(fs_, kFile);
  EXPECT_EQ(found.count, 2);
  EXPECT_EQ(found.newest, "maps/camp.chl.save.2");
  EXPECT_EQ(FindKeptEdits(fs_, "maps/\xC3\xA7" "amp.chl").count, 0);
}

// Only a whole campaign is named at the next start: a file of any size the editor does not
// load (an empty one a kill left, a part) is not counted, nor a writer's temporary.
TEST_F(KeptEditsTest, TheNextStartNamesOnlyAWholeCampaign) {
  const struct {
    std::size_t size;
    bool counted;
  } cases[] = {{0, false}, {1, false}, {15104, false}, {15105, true}, {20000, true},
               {30209, true}, {30210, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    fs_ = MemoryFileSystem();
    SetUp();
    fs_.AddFile("maps/camp.chl.save", std::vector<std::uint8_t>(c.size, 0x42));
    fs_.AddFile("maps/.quibtask-kept.a1B2c3", Whole());
    const FoundKeptEdits found = FindKeptEdits(fs_, kFile);
    EXPECT_EQ(found.count, c.counted ? 1 : 0);
    EXPECT_EQ(found.newest, c.counted ? "maps/camp.chl.save" : "");
  }
}

// The kept edits are written under a temporary held locked, flushed, and only then given
// their name, by a rename that never replaces; the temporary is gone afterwards.
TEST_F(KeptEditsTest, AreNamedOnlyOnceWrittenAndFlushed) {
  fs_.AddFile("maps/camp.chl.save", Whole());
  EXPECT_EQ(EditAndKeep(), "the unsaved edits are in " + Quoted("maps/camp.chl.save.1"));
  std::vector<std::string> steps;
  std::string temporary;
  for (const std::string& line : fs_.log) {
    for (const char* op : {"create-new ", "lock ", "write ", "sync ", "rename-noreplace ",
                           "syncdir ", "close ", "rename ", "remove "}) {
      if (line.starts_with(op) && line.find("camp.chl ") == std::string::npos) {
        steps.push_back(op);
        if (temporary.empty() && line.starts_with("create-new ")) temporary = line.substr(11);
      }
    }
  }
  const std::vector<std::string> in_order = {"create-new ", "lock ", "write ", "sync ",
                                             "rename-noreplace ", "rename-noreplace ",
                                             "syncdir ", "close "};
  EXPECT_EQ(steps, in_order);
  EXPECT_TRUE(temporary.starts_with("maps/.quibtask-kept.")) << temporary;
  EXPECT_EQ(temporary.size(), std::string("maps/.quibtask-kept.").size() + 6);
  EXPECT_FALSE(fs_.Exists(temporary));
  EXPECT_EQ(fs_.Contents("maps/camp.chl.save"), Whole());  // never replaced
  EXPECT_EQ(fs_.Contents("maps/camp.chl.save.1"), Edited());
  EXPECT_FALSE(fs_.Locked(temporary));
}

// A failure at any step removes the temporary: nothing of the kept edits stays but a whole,
// named copy.
TEST_F(KeptEditsTest, AFailureLeavesNoTemporary) {
  const struct {
    FileOp op;
    std::string line;
  } cases[] = {
      {FileOp::kWrite, "the unsaved edits could not be kept: cannot write " +
       Quoted("maps/camp.chl.save")},
      {FileOp::kRenameNoReplace,
       "the unsaved edits could not be kept: cannot create " + Quoted("maps/camp.chl.save")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FileOpName(c.op));
    fs_ = MemoryFileSystem();
    SetUp();
    fs_.fault = Inject({c.op, EIO});
    EXPECT_EQ(EditAndKeep(),
              c.line + std::string(": ") + ErrnoText(EIO) + OnThisSystem(" (error 5)"));
    fs_.fault = nullptr;
    for (const std::string& p : fs_.Paths()) {
      EXPECT_TRUE(p == "." || p == "maps" || p == kFile || p.starts_with("\x01")) << p;
    }
  }
}

// On a layer that takes no entry over 255 bytes, a long name's edits are kept under the cut
// name, the line names it, and the next start finds it there (and only the file's own).
TEST_F(KeptEditsTest, ALongNamesEditsAreKeptUnderTheCutNameAndFoundThere) {
  fs_.fault = [](FileOp, const std::string& path) {
    return path.size() - path.find_last_of('/') - 1 > kMostEntryBytes
               ? ENAMETOOLONG
               : 0;
  };
  const std::string file = "maps/" + std::string(252, 'c');
  const std::string kept = "maps/" + std::string(245, 'c') + "~.save";
  fs_.AddFile(file, std::vector<std::uint8_t>(15105, 0x41));
  EXPECT_EQ(EditAndKeep(file), "the unsaved edits are in " + Quoted(kept));
  EXPECT_EQ(fs_.Contents(kept), Edited());
  StopWatchingForKeptEdits();
  const FoundKeptEdits found = FindKeptEdits(fs_, file);
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.newest, kept);
  // Another file of the same first 245 bytes shares the cut name's start, as the rule says;
  // a file of another start finds nothing.
  EXPECT_EQ(FindKeptEdits(fs_, "maps/" + std::string(245, 'c') + "other.chl").count, 1);
  EXPECT_EQ(FindKeptEdits(fs_, "maps/" + std::string(251, 'd')).count, 0);
}

// A starting editor's clean-up of abandoned temporaries, run in the middle of the writing at
// each of its steps on the temporary, never costs the kept edits: before the writer holds its
// temporary's lock the clean-up may take it, and the writer then makes another; once it holds
// it, the clean-up leaves it.
TEST_F(KeptEditsTest, TheTemporaryIsSafeFromAStartingEditorsCleanUpInEveryOrder) {
  const struct {
    const char* name;
    FileOp op;        // the writer's step on its temporary the clean-up comes before
    bool holds_lock;  // the clean-up still holds the temporary's lock as the writer takes it
  } cases[] = {
      {"before the writer's lock", FileOp::kLock, false},
      {"holding the lock as the writer asks for it", FileOp::kLock, true},
      {"before the writer looks at the name under its lock", FileOp::kLinkStat, false},
      {"before the write", FileOp::kWrite, false},
      {"before the rename", FileOp::kRenameNoReplace, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs_ = MemoryFileSystem();
    SetUp();
    bool cleaned = false;
    std::unique_ptr<File> remover;  // the clean-up's open file, while it holds the lock
    fs_.fault = [&](FileOp op, const std::string& path) {
      if (cleaned || op != c.op || !path.starts_with("maps/.quibtask-kept.")) return 0;
      cleaned = true;
      if (c.holds_lock) {
        // As RemoveAbandonedTemporaries does, stopped between its lock and its close.
        EXPECT_TRUE(fs_.OpenForReading(path, &remover).ok());
        EXPECT_TRUE(remover->Lock(false).ok());
        EXPECT_TRUE(fs_.Remove(path).ok());
      } else {
        RemoveAbandonedKeptEditsTemporaries(fs_, kFile);
      }
      return 0;
    };
    EXPECT_EQ(EditAndKeep(), "the unsaved edits are in " + Quoted("maps/camp.chl.save"));
    EXPECT_TRUE(cleaned);
    fs_.fault = nullptr;
    if (remover) (void)remover->Close();
    EXPECT_EQ(fs_.Contents("maps/camp.chl.save"), Edited());
    EXPECT_EQ(fs_.Paths(), (std::vector<std::string>{"maps", kFile, "maps/camp.chl.save"}));
  }
}

// The next start removes the temporaries no writer holds, and nothing else: not one still
// held, not other names, not a link or a folder of that name.
TEST_F(KeptEditsTest, TheNextStartRemovesOnlyAbandonedTemporaries) {
  // Named as the writer names its temporaries (the prefix, '.', six letters and digits),
  // unheld.
  const std::vector<std::string> abandoned = {"maps/.quibtask-kept.abc123",
                                              "maps/.quibtask-kept.ZZ9yy0"};
  for (const std::string& name : abandoned) fs_.AddFile(name, Whole());
  fs_.AddFile("maps/.quibtask-kept.held00", {});
  std::unique_ptr<File> writer;
  ASSERT_TRUE(fs_.OpenExisting("maps/.quibtask-kept.held00", &writer).ok());
  ASSERT_TRUE(writer->Lock(false).ok());
  const std::vector<std::string> others = {
      "maps/.quibtask-kept-abc123", "maps/.quibtask-kept.ab-123", "maps/.quibtask-kept.",
      "maps/.quibtask-save.abc123", "maps/camp.chl.save",         "maps/x.quibtask-kept.abc123",
      "maps/.quibtask-kept.abc12",  "maps/.quibtask-kept.abc1234",  "maps/.quibtask-kept.AB"};
  for (const std::string& other : others) fs_.AddFile(other, Whole());
  fs_.AddLink("maps/.quibtask-kept.link00", "maps/camp.chl.save");
  fs_.AddFolder("maps/.quibtask-kept.fold00");
  fs_.AddFile(".quibtask-kept.other0", {});  // beside another folder's files

  RemoveAbandonedKeptEditsTemporaries(fs_, kFile);
  for (const std::string& name : abandoned) EXPECT_FALSE(fs_.Exists(name)) << name;
  EXPECT_TRUE(fs_.Exists("maps/.quibtask-kept.held00"));
  for (const std::string& other : others) EXPECT_EQ(fs_.Contents(other), Whole()) << other;
  EXPECT_TRUE(fs_.Exists("maps/.quibtask-kept.link00"));
  EXPECT_TRUE(fs_.Exists("maps/.quibtask-kept.fold00"));
  EXPECT_TRUE(fs_.Exists(".quibtask-kept.other0"));
  EXPECT_EQ(fs_.Contents(kFile), std::vector<std::uint8_t>(15105, 0x41));
  (void)writer->Close();
}

// A way out while a save is under way keeps nothing once the file holds the campaign (the
// save's rename has succeeded), and keeps the edits while it does not yet.
TEST_F(KeptEditsTest, ASaveUnderWayCountsAsSavedOnceTheFileHoldsTheCampaign) {
  WatchForKeptEdits(fs_, kFile, campaign_);
  campaign_[100] = 0x42;
  BeginKeptEditsSave();
  fs_.AddFile(kFile, Edited(), 0640);  // the save's rename
  EXPECT_EQ(KeepEditsNow(), "");
  EXPECT_EQ(KeptNames(), std::vector<std::string>{});

  // Not yet renamed (the old file, or the file gone or cut short): the edits are kept.
  for (const std::vector<std::uint8_t>& on_disk :
       {std::vector<std::uint8_t>(15105, 0x41), std::vector<std::uint8_t>{},
        std::vector<std::uint8_t>(15104, 0x41)}) {
    fs_ = MemoryFileSystem();
    SetUp();
    fs_.AddFile(kFile, on_disk, 0640);
    WatchForKeptEdits(fs_, kFile, campaign_);
    campaign_[100] = 0x43;
    BeginKeptEditsSave();
    EXPECT_EQ(KeepEditsNow(), "the unsaved edits are in " + Quoted("maps/camp.chl.save"));
    EXPECT_EQ(fs_.Contents("maps/camp.chl.save"), Edited());
  }
}

TEST_F(KeptEditsTest, ASaveThatEndedRecordsWhatItSaved) {
  WatchForKeptEdits(fs_, kFile, campaign_);
  campaign_[100] = 0x42;
  BeginKeptEditsSave();
  EndKeptEditsSave(false);  // failed: still unsaved, and no save under way
  fs_.AddFile(kFile, Edited(), 0640);
  EXPECT_EQ(KeepEditsNow(), "the unsaved edits are in " + Quoted("maps/camp.chl.save"));

  fs_ = MemoryFileSystem();
  SetUp();
  campaign_.fill(0x41);
  WatchForKeptEdits(fs_, kFile, campaign_);
  campaign_[100] = 0x42;
  BeginKeptEditsSave();
  EndKeptEditsSave(true);
  EXPECT_EQ(KeepEditsNow(), "");  // saved: nothing unsaved, whatever the file holds now
  WatchForKeptEdits(fs_, kFile, campaign_);
  BeginKeptEditsSave();
  EndKeptEditsSave(true);
  campaign_[101] = 0x42;  // edited after the save
  EXPECT_NE(KeepEditsNow(), "");
}

}  // namespace
}  // namespace quib
