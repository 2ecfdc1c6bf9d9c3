// The one safe replace: a flushed copy renamed over the file, the in-place rewrite where no copy
// can be made, links, modes and refusals, and every failure leaving the old file whole.
#include "base/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// A campaign's size; the routine itself takes data of any size.
constexpr std::size_t kSize = 15105;

bool IsTemporary(const std::string& path) {
  return path.find(".quibtask-save") != std::string::npos;
}

auto OnTemporary() { return [](const std::string& path) { return IsTemporary(path); }; }
auto On(std::string name) { return [name](const std::string& path) { return path == name; }; }

bool Logged(const MemoryFileSystem& fs, const std::string& line) {
  return std::find(fs.log.begin(), fs.log.end(), line) != fs.log.end();
}

// Whether the file at path was written to or truncated.
bool Changed(const MemoryFileSystem& fs, const std::string& path) {
  return std::any_of(fs.log.begin(), fs.log.end(), [&](const std::string& line) {
    return line.starts_with("write " + path + " ") || line.starts_with("truncate " + path + " ");
  });
}

// Whether the lines appear in the log in this order (others may come between).
bool LoggedInOrder(const MemoryFileSystem& fs, const std::vector<std::string>& lines) {
  auto at = fs.log.begin();
  for (const std::string& line : lines) {
    at = std::find(at, fs.log.end(), line);
    if (at == fs.log.end()) return false;
    ++at;
  }
  return true;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  Status Save(const std::string& path = "camp.chl") {
    return ReplaceFile(fs, path, image, "quibtask");
  }
  bool NoTemporaryLeft() const {
    const std::vector<std::string> paths = fs.Paths();
    return std::none_of(paths.begin(), paths.end(), IsTemporary);
  }

  MemoryFileSystem fs;
  const ByteVector image = Pattern(kSize, 100, 13);
  const ByteVector old = Pattern(kSize, 1, 13);
};

TEST_F(ReplaceFileTest, ReplacesTheFileByAFlushedCopyAndKeepsItsMode) {
  fs.AddFile("camp.chl", old, 0600);
  ASSERT_TRUE(Save().ok());
  EXPECT_EQ(fs.Contents("camp.chl"), image);
  EXPECT_EQ(fs.Find("camp.chl")->mode, 0600u);
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
  EXPECT_TRUE(LoggedInOrder(fs, {"create .quibtask-save.tmp001", "write .quibtask-save.tmp001 0 15105",
                                 "sync .quibtask-save.tmp001", "close .quibtask-save.tmp001",
                                 "rename .quibtask-save.tmp001 camp.chl", "syncdir ."}));
  EXPECT_FALSE(Changed(fs, "camp.chl"));
}

TEST_F(ReplaceFileTest, CreatesANewFileWithTheDefaultMode) {
  fs.AddFolder("sub");
  ASSERT_TRUE(Save("sub/new.chl").ok());
  EXPECT_EQ(fs.Contents("sub/new.chl"), image);
  EXPECT_EQ(fs.Find("sub/new.chl")->mode, 0644u);
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"sub", "sub/new.chl"}));
  EXPECT_TRUE(Logged(fs, "syncdir sub"));
}

TEST_F(ReplaceFileTest, PartialWritesAreContinued) {
  fs.AddFile("camp.chl", old);
  fs.max_transfer = 4000;
  ASSERT_TRUE(Save().ok());
  EXPECT_EQ(fs.Contents("camp.chl"), image);
}

// Failures of the copy that the in-place rewrite would not avoid: the save fails, the old file
// is untouched and the copy is gone. A missing file stays missing.
TEST_F(ReplaceFileTest, FailedCopyLeavesTheOldFileAndNoTemporary) {
  const struct {
    FileOp op;
    int error;  // 0: a write that moves nothing
    const char* message;
  } cases[] = {
      {FileOp::kCreate, EIO, "cannot create a new file beside 'camp.chl': Input/output error (error 5)"},
      {FileOp::kWrite, EIO, "cannot write the new copy of 'camp.chl': Input/output error (error 5)"},
      {FileOp::kWrite, 0, "cannot write the new copy of 'camp.chl': the write stopped short (error 101)"},
      {FileOp::kSync, EIO, "cannot flush the new copy of 'camp.chl' to disk: Input/output error (error 5)"},
      {FileOp::kClose, EIO, "cannot close the new copy of 'camp.chl': Input/output error (error 5)"},
      {FileOp::kRename, EIO, "cannot put the new copy in place of 'camp.chl': Input/output error (error 5)"},
      {FileOp::kChangeOwner, EINVAL, "cannot give the new copy of 'camp.chl' its owner: Invalid argument (error 22)"},
  };
  for (bool exists : {true, false}) {
    for (const auto& c : cases) {
      if (!exists && c.op == FileOp::kChangeOwner) continue;  // a new file takes the default owner
      SCOPED_TRACE(std::string(FileOpName(c.op)) + (exists ? " over a file" : " of a new file"));
      fs = MemoryFileSystem{};
      if (exists) fs.AddFile("camp.chl", old, 0640);
      if (c.error == 0) {
        fs.max_transfer = 0;
      } else {
        fs.fault = Inject({c.op, c.error, OnTemporary()});
      }
      const Status status = Save();
      EXPECT_EQ(status.error, c.error == 0 ? kErrorShortWrite : c.error);
      EXPECT_EQ(status.message, OnThisSystem(c.message));
      EXPECT_TRUE(NoTemporaryLeft());
      if (exists) {
        EXPECT_EQ(fs.Contents("camp.chl"), old);
        EXPECT_EQ(fs.Find("camp.chl")->mode, 0640u);
        EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
        EXPECT_FALSE(Changed(fs, "camp.chl"));
      } else {
        EXPECT_TRUE(fs.Paths().empty());
      }
    }
  }
}

TEST_F(ReplaceFileTest, NoRoomForANewFileFailsWithoutLeavingOne) {
  fs.capacity = 1000;
  const Status status = Save();
  EXPECT_EQ(status.error, ENOSPC);
  EXPECT_EQ(
      status.message,
      OnThisSystem("cannot write the new copy of 'camp.chl': No space left on device (error 28)"));
  EXPECT_TRUE(fs.Paths().empty());
}

TEST_F(ReplaceFileTest, FailedFolderFlushIsReportedAfterTheFileWasReplaced) {
  fs.AddFile("camp.chl", old);
  fs.fault = Inject({FileOp::kSyncFolder, EIO});
  const Status status = Save();
  EXPECT_EQ(status.error, EIO);
  // Not a failed save: the line says the file was replaced and what is in doubt.
  EXPECT_EQ(
      status.message,
      OnThisSystem(
          "saved 'camp.chl', but cannot flush its folder to disk: Input/output error (error 5)"));
  EXPECT_EQ(fs.Contents("camp.chl"), image);  // complete new bytes, never a mix
  EXPECT_TRUE(NoTemporaryLeft());
}

// Where the copy cannot be made or put in place but the file itself may be written, the file is
// rewritten in place: from byte 0, never truncated first, then flushed.
TEST_F(ReplaceFileTest, InPlaceWhereNoCopyCanBeMade) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> setup;
    std::string path;
  } cases[] = {
      {"no room to create", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kCreate, ENOSPC}); }, "camp.chl"},
      {"quota on create", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kCreate, EDQUOT}); }, "camp.chl"},
      {"create refused", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kCreate, EPERM}); }, "camp.chl"},
      {"name too long", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kCreate, ENAMETOOLONG}); }, "camp.chl"},
      {"disk fills while copying", [](MemoryFileSystem& fs) { fs.capacity = kSize + 500; }, "camp.chl"},
      {"no room at flush", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kSync, ENOSPC, OnTemporary()}); }, "camp.chl"},
      {"owner cannot be given", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kChangeOwner, EPERM}); }, "camp.chl"},
      {"rename refused (sticky directory)", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kRename, EPERM}); }, "camp.chl"},
      {"target busy (mount point)", [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kRename, EBUSY}); }, "camp.chl"},
      {"read-only directory", [](MemoryFileSystem& fs) { fs.AddFolder("ro", 0555); }, "ro/camp.chl"},
  };
  for (const auto& c : cases) {
    for (std::size_t size : {kSize, std::size_t{30209}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
      fs = MemoryFileSystem{};
      c.setup(fs);
      fs.AddFile(c.path, Pattern(size, 1, 13), 0600);
      ASSERT_TRUE(Save(c.path).ok());
      EXPECT_EQ(fs.Contents(c.path), image);
      EXPECT_EQ(fs.Find(c.path)->mode, 0600u);
      EXPECT_TRUE(NoTemporaryLeft());
      std::vector<std::string> order = {"open " + c.path, "write " + c.path + " 0 15105"};
      if (size > kSize) order.push_back("truncate " + c.path + " 15105");
      order.push_back("sync " + c.path);
      order.push_back("close " + c.path);
      EXPECT_TRUE(LoggedInOrder(fs, order));
      EXPECT_FALSE(Logged(fs, "truncate " + c.path + " 0"));
    }
  }
}

// The in-place rewrite fails part way: the old bytes are written back, the old size restored.
TEST_F(ReplaceFileTest, FailedInPlaceRewritePutsTheOldBytesBack) {
  const struct {
    const char* name;
    std::size_t size;
    std::function<void(MemoryFileSystem&)> setup;
    int code;
    const char* message;
  } cases[] = {
      {"write fails after the first 5000 bytes", kSize,
       [](MemoryFileSystem& fs) {
         fs.max_transfer = 5000;
         fs.fault = Inject({FileOp::kWrite, EIO, On("ro/camp.chl"), 2});
       },
       EIO, "cannot write 'ro/camp.chl': Input/output error (error 5)"},
      {"flush fails after the whole write", kSize,
       [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kSync, EIO}); },
       EIO, "cannot flush 'ro/camp.chl' to disk: Input/output error (error 5)"},
      {"shortening fails", 30209,
       [](MemoryFileSystem& fs) { fs.fault = Inject({FileOp::kTruncate, EIO}); },
       EIO, "cannot shorten 'ro/camp.chl': Input/output error (error 5)"},
      // a file that shrank since it was loaded must grow, and the disk is full
      {"no room to grow", 15000,
       [](MemoryFileSystem& fs) { fs.capacity = 15050; },
       ENOSPC, "cannot write 'ro/camp.chl': No space left on device (error 28)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem{};
    fs.AddFolder("ro", 0555);
    const ByteVector before = Pattern(c.size, 1, 13);
    fs.AddFile("ro/camp.chl", before);
    c.setup(fs);
    const Status status = Save("ro/camp.chl");
    EXPECT_EQ(status.error, c.code);
    EXPECT_EQ(status.message, OnThisSystem(c.message));
    EXPECT_EQ(fs.Contents("ro/camp.chl"), before);
    EXPECT_TRUE(NoTemporaryLeft());
    EXPECT_TRUE(Logged(fs, "close ro/camp.chl"));
  }
}

TEST_F(ReplaceFileTest, SaysSoWhenTheOldBytesCannotBePutBack) {
  fs.AddFolder("ro", 0555);
  fs.AddFile("ro/camp.chl", old);
  fs.max_transfer = 5000;
  fs.fault = Inject({FileOp::kWrite, EIO, On("ro/camp.chl"), 2, 100});
  const Status status = Save("ro/camp.chl");
  EXPECT_EQ(status.error, EIO);
  EXPECT_EQ(status.message,
            OnThisSystem(
                "cannot write 'ro/camp.chl': Input/output error (error 5); its old contents could "
                "not be put back (error 5)"));
}

// A file made read-only after it was loaded is not replaced, whatever its folder allows.
TEST_F(ReplaceFileTest, ReadOnlyFileIsLeftAlone) {
  for (unsigned directory_mode : {0755u, 0555u}) {
    fs = MemoryFileSystem{};
    fs.AddFolder("d", directory_mode);
    fs.AddFile("d/camp.chl", old, 0444);
    const Status status = Save("d/camp.chl");
    EXPECT_EQ(status.error, EACCES);
    EXPECT_EQ(status.message,
              OnThisSystem("cannot open 'd/camp.chl' for writing: Permission denied (error 13)"));
    EXPECT_EQ(fs.Contents("d/camp.chl"), old);
    EXPECT_EQ(fs.Find("d/camp.chl")->mode, 0444u);
    EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"d", "d/camp.chl"}));
  }
}

TEST_F(ReplaceFileTest, FolderIsNotReplaced) {
  fs.AddFolder("camp.chl");
  const Status status = Save();
  EXPECT_EQ(status.error, EISDIR);
  EXPECT_EQ(status.message, OnThisSystem("cannot write 'camp.chl': Is a directory (error 21)"));
  EXPECT_TRUE(fs.Find("camp.chl")->folder);
}

TEST_F(ReplaceFileTest, NewFileInAMissingFolderFails) {
  const Status status = Save("nodir/camp.chl");
  // As for a file that cannot be opened: 103, whatever folder on the way is missing.
  EXPECT_EQ(ExitStatus(status), kErrorNotOpen);
  EXPECT_EQ(status.message,
            OnThisSystem("cannot create a new file beside 'nodir/camp.chl': No such file or "
                         "directory (error 103)"));
  EXPECT_TRUE(fs.Paths().empty());
}

// A link stays a link and the file at the end of its chain is saved (created when missing);
// relative targets count from the link's own folder.
TEST_F(ReplaceFileTest, LinksStayLinksAndTheirTargetIsSaved) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> setup;
    std::string path;
    std::string target;
    std::vector<std::string> links;
  } cases[] = {
      {"relative into a directory",
       [](MemoryFileSystem& fs) {
         fs.AddFolder("data");
         fs.AddLink("camp.chl", "data/real.chl");
       },
       "camp.chl", "data/real.chl", {"camp.chl"}},
      {"relative from a link in a directory",
       [](MemoryFileSystem& fs) {
         fs.AddFolder("d");
         fs.AddLink("d/camp.chl", "real.chl");
       },
       "d/camp.chl", "d/real.chl", {"d/camp.chl"}},
      {"a chain ending at an absolute path",
       [](MemoryFileSystem& fs) {
         fs.AddFolder("/abs");
         fs.AddLink("a.chl", "b.chl");
         fs.AddLink("b.chl", "/abs/c.chl");
       },
       "a.chl", "/abs/c.chl", {"a.chl", "b.chl"}},
  };
  for (bool dangling : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dangling ? ", dangling" : ""));
      fs = MemoryFileSystem{};
      c.setup(fs);
      if (!dangling) fs.AddFile(c.target, old, 0600);
      std::vector<std::string> links_before;
      for (const std::string& link : c.links) links_before.push_back(fs.Find(link)->link);
      ASSERT_TRUE(Save(c.path).ok());
      ASSERT_NE(fs.Find(c.target), nullptr);
      EXPECT_EQ(fs.Contents(c.target), image);
      EXPECT_EQ(fs.Find(c.target)->mode, dangling ? 0644u : 0600u);
      EXPECT_TRUE(fs.Find(c.target)->link.empty());
      for (std::size_t i = 0; i < c.links.size(); ++i) {
        ASSERT_NE(fs.Find(c.links[i]), nullptr);
        EXPECT_EQ(fs.Find(c.links[i])->link, links_before[i]);
      }
      EXPECT_TRUE(NoTemporaryLeft());
    }
  }
}

TEST_F(ReplaceFileTest, LinkLoopFails) {
  fs.AddLink("a.chl", "b.chl");
  fs.AddLink("b.chl", "a.chl");
  const Status status = Save("a.chl");
  EXPECT_EQ(status.error, ELOOP);
  EXPECT_EQ(
      status.message,
      OnThisSystem("cannot follow the link 'a.chl': Too many levels of symbolic links (error 40)"));
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"a.chl", "b.chl"}));
}

// The file is identified when it is read; by the save, another user has put something in the
// way. Nothing is written anywhere, the planted thing stays, and the line says why.
TEST_F(ReplaceFileTest, WritesOnlyTheFileThatWasIdentified) {
  const std::string elsewhere =
      "'camp.chl' now leads to another file; nothing written (move that away first)";
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> before;  // when the file is read
    std::function<void(MemoryFileSystem&)> meanwhile;
    const char* message;
    std::vector<std::string> unchanged;  // files that must keep their bytes
  } cases[] = {
      {"a link in place of the file",
       [](MemoryFileSystem& fs) { fs.AddFile("camp.chl", Pattern(kSize, 1, 13)); },
       [](MemoryFileSystem& fs) {
         fs.AddFile("/etc/shadow", Pattern(99, 7, 13), 0640);
         fs.AddLink("camp.chl", "/etc/shadow");
       },
       nullptr, {"/etc/shadow"}},
      {"another file in its place",
       [](MemoryFileSystem& fs) { fs.AddFile("camp.chl", Pattern(kSize, 1, 13)); },
       [](MemoryFileSystem& fs) { fs.AddFile("camp.chl", Pattern(kSize, 9, 13)); },
       nullptr, {"camp.chl"}},
      {"a link of the chain pointed elsewhere",
       [](MemoryFileSystem& fs) {
         fs.AddFile("real.chl", Pattern(kSize, 1, 13));
         fs.AddFile("victim", Pattern(50, 3, 13));
         fs.AddLink("camp.chl", "real.chl");
       },
       [](MemoryFileSystem& fs) { fs.AddLink("camp.chl", "victim"); },
       nullptr, {"real.chl", "victim"}},
      {"a link where a new file was to be made",
       [](MemoryFileSystem&) {},
       [](MemoryFileSystem& fs) {
         fs.AddFile("victim", Pattern(50, 3, 13));
         fs.AddLink("camp.chl", "victim");
       },
       nullptr, {"victim"}},
      {"a file made where a new file was to be made",
       [](MemoryFileSystem&) {},
       [](MemoryFileSystem& fs) { fs.AddFile("camp.chl", Pattern(50, 3, 13)); },
       nullptr, {"camp.chl"}},
      {"a device in place of the file",
       [](MemoryFileSystem& fs) { fs.AddFile("camp.chl", Pattern(kSize, 1, 13)); },
       [](MemoryFileSystem& fs) {
         fs.AddFile("camp.chl", Pattern(kSize, 4, 13));
         fs.At("camp.chl").special = true;
       },
       "'camp.chl' is not a regular file", {"camp.chl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem{};
    c.before(fs);
    FileIdentity identity;
    ASSERT_TRUE(IdentifyFile(fs, "camp.chl", &identity).ok());
    c.meanwhile(fs);
    std::vector<ByteVector> kept;
    for (const std::string& path : c.unchanged) kept.push_back(fs.Contents(path));
    const std::vector<std::string> paths = fs.Paths();
    fs.log.clear();

    const Status status = ReplaceFile(fs, "camp.chl", &identity, image, "quibtask");
    EXPECT_TRUE(status.is(StatusKind::kRefusal));
    EXPECT_EQ(status.message, c.message ? c.message : elsewhere);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(fs.Contents(c.unchanged[i]), kept[i]);
    EXPECT_EQ(fs.Paths(), paths);
    for (const std::string& line : fs.log) {
      EXPECT_FALSE(line.starts_with("write") || line.starts_with("create") ||
                   line.starts_with("truncate") || line.starts_with("rename"))
          << line;
    }
  }
}

// The file the name led to has gone (moved away by its user): a new file is made at the end of
// the same chain, and the identity follows each save, so a second save of the same session
// writes the file the first one made.
TEST_F(ReplaceFileTest, AFileMovedAwayIsMadeAnewAndTheIdentityFollowsEachSave) {
  fs.AddFile("real.chl", old, 0600);
  fs.AddLink("camp.chl", "real.chl");
  FileIdentity identity;
  ASSERT_TRUE(IdentifyFile(fs, "camp.chl", &identity).ok());
  // By copy: real.chl is another inode after each save.
  ASSERT_TRUE(ReplaceFile(fs, "camp.chl", &identity, image, "quibtask").ok());
  ASSERT_TRUE(ReplaceFile(fs, "camp.chl", &identity, Pattern(kSize, 50, 13), "quibtask").ok());
  EXPECT_EQ(fs.Contents("real.chl"), Pattern(kSize, 50, 13));
  ASSERT_TRUE(fs.Remove("real.chl").ok());
  ASSERT_TRUE(ReplaceFile(fs, "camp.chl", &identity, image, "quibtask").ok());
  EXPECT_EQ(fs.Contents("real.chl"), image);
  EXPECT_EQ(fs.Find("camp.chl")->link, "real.chl");
}

// What the copy carries: owner and group first, then the attributes, then every bit of the
// mode, setuid and setgid included.
TEST_F(ReplaceFileTest, TheCopyCarriesOwnerAttributesAndEveryModeBit) {
  const std::vector<FileAttribute> attributes = {
      {"system.posix_acl_access", {2, 0, 0, 0, 1, 0, 6, 0}},
      {"user.origin", {'q', 'b'}},
  };
  fs.AddFile("camp.chl", old, 06754);
  fs.At("camp.chl").uid = 65534;
  fs.At("camp.chl").gid = 100;
  fs.At("camp.chl").attributes = attributes;
  ASSERT_TRUE(Save().ok());
  const MemoryFileSystem::Node& saved = *fs.Find("camp.chl");
  EXPECT_EQ(saved.data, image);
  EXPECT_EQ(saved.mode, 06754u);
  EXPECT_EQ(saved.uid, 65534u);
  EXPECT_EQ(saved.gid, 100u);
  EXPECT_EQ(saved.attributes, attributes);
  EXPECT_FALSE(Changed(fs, "camp.chl"));  // by copy
  EXPECT_TRUE(LoggedInOrder(fs, {"create .quibtask-save.tmp001", "write .quibtask-save.tmp001 0 15105",
                                 "chown .quibtask-save.tmp001", "xattr-write .quibtask-save.tmp001",
                                 "chmod .quibtask-save.tmp001", "sync .quibtask-save.tmp001"}));
}

// Where the copy cannot be given what the file has, the file is rewritten in place and keeps
// it all.
TEST_F(ReplaceFileTest, WhatACopyCannotCarryIsKeptByRewritingInPlace) {
  const std::vector<FileAttribute> attributes = {{"security.selinux", {'x'}}};
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"attributes not kept there", {FileOp::kWriteAttributes, ENOTSUP, OnTemporary()}},
      {"an attribute this user may not set", {FileOp::kWriteAttributes, EPERM, OnTemporary()}},
      {"a mode bit this user may not set", {FileOp::kChangeMode, EPERM, OnTemporary()}},
      {"attributes that cannot be read", {FileOp::kReadAttributes, EIO, On("camp.chl")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem{};
    fs.AddFile("camp.chl", old, 02640);
    fs.At("camp.chl").attributes = attributes;
    fs.fault = Inject(c.fault);
    const std::uint64_t inode = fs.Find("camp.chl")->inode;
    ASSERT_TRUE(Save().ok());
    const MemoryFileSystem::Node& saved = *fs.Find("camp.chl");
    EXPECT_EQ(saved.data, image);
    EXPECT_EQ(saved.inode, inode);
    EXPECT_EQ(saved.mode, 02640u);
    EXPECT_EQ(saved.attributes, attributes);
    EXPECT_TRUE(NoTemporaryLeft());
  }
}

// A failed in-place rewrite whose undo also fails: the line says the old contents could not
// be put back only when the file, read back, does not hold them.
TEST_F(ReplaceFileTest, AFailedUndoIsReportedOnlyWhenTheFileDoesNotHoldItsOldBytes) {
  const struct {
    const char* name;
    std::function<int(FileOp, const std::string&)> fault;
    const char* message;
  } cases[] = {
      // Every write from the second on fails, as at a size limit: the undo rewrites the first
      // 5000 bytes; the rest never changed.
      {"writes fail from byte 5000 on",
       [writes = 0](FileOp op, const std::string&) mutable {
         return op == FileOp::kWrite && ++writes % 2 == 0 ? EFBIG : 0;
       },
       "cannot write 'ro/camp.chl': File too large (error 27)"},
      {"the undo cannot be flushed",
       [](FileOp op, const std::string&) { return op == FileOp::kSync ? EIO : 0; },
       "cannot flush 'ro/camp.chl' to disk: Input/output error (error 5); its old contents are "
       "back but could not be flushed to disk (error 5)"},
      {"the undo's write fails at once",
       [writes = 0](FileOp op, const std::string&) mutable {
         return op == FileOp::kWrite && ++writes >= 2 ? EIO : 0;
       },
       "cannot write 'ro/camp.chl': Input/output error (error 5); its old contents could not "
       "be put back (error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem{};
    fs.AddFolder("ro", 0555);
    fs.AddFile("ro/camp.chl", old);
    fs.max_transfer = 5000;
    fs.fault = c.fault;
    const Status status = Save("ro/camp.chl");
    EXPECT_EQ(status.message, OnThisSystem(c.message));
    if (std::string(c.name) != "the undo's write fails at once") {
      EXPECT_EQ(fs.Contents("ro/camp.chl"), old);
    }
  }
}

// A file that grew huge since it was read cannot be rewritten in place with an undo: refused
// before any byte of it is read or written. By copy, its size does not matter.
TEST_F(ReplaceFileTest, AHugeFileIsNeverReadForAnInPlaceRewrite) {
  for (const std::uint64_t size : {kLargestRewrittenInPlace, kLargestRewrittenInPlace + 1}) {
    SCOPED_TRACE(size);
    fs = MemoryFileSystem{};
    fs.AddFolder("ro", 0555);
    fs.AddFile("ro/camp.chl", ByteVector(static_cast<std::size_t>(size), 0x55));
    const Status status = Save("ro/camp.chl");
    if (size == kLargestRewrittenInPlace) {
      EXPECT_TRUE(status.ok()) << status.message;
      EXPECT_EQ(fs.Contents("ro/camp.chl"), image);
      continue;
    }
    EXPECT_TRUE(status.is(StatusKind::kRefusal));
    EXPECT_EQ(status.message,
              "'ro/camp.chl' holds 1048577 bytes, too many to keep for undoing a rewrite in "
              "place, and no copy of it can be made; nothing was written");
    EXPECT_EQ(fs.Contents("ro/camp.chl").size(), size);
    EXPECT_FALSE(Changed(fs, "ro/camp.chl"));
    EXPECT_FALSE(std::any_of(fs.log.begin(), fs.log.end(),
                             [](const std::string& l) { return l.starts_with("read "); }));
  }
  fs = MemoryFileSystem{};
  fs.AddFile("camp.chl", ByteVector(static_cast<std::size_t>(kLargestRewrittenInPlace) + 1, 0));
  ASSERT_TRUE(Save().ok());
  EXPECT_EQ(fs.Contents("camp.chl"), image);
}

// Read-only means read-only whatever the process may do: a file with no write bit is refused
// also where permissions do not stop an open (as for root).
TEST_F(ReplaceFileTest, AFileWithNoWriteBitIsRefusedAlsoForRoot) {
  fs.enforce_permissions = false;
  fs.AddFile("camp.chl", old, 0444);
  const Status status = Save();
  EXPECT_EQ(status.message,
            OnThisSystem("cannot open 'camp.chl' for writing: Permission denied (error 13)"));
  EXPECT_EQ(fs.Contents("camp.chl"), old);
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{"camp.chl"});
}

TEST_F(ReplaceFileTest, NamesAreEscapedInEveryLine) {
  fs.AddFolder("d\x1b[2J");
  fs.AddFile("d\x1b[2J/camp.chl", old, 0444);
  EXPECT_EQ(
      Save("d\x1b[2J/camp.chl").message,
      OnThisSystem("cannot open 'd\\x1B[2J/camp.chl' for writing: Permission denied (error 13)"));
  fs.AddFolder("dev\x07");
  fs.AddFile("dev\x07/x", old);
  fs.At("dev\x07/x").special = true;
  EXPECT_EQ(Save("dev\x07/x").message, "'dev\\x07/x' is not a regular file");
}

}  // namespace
}  // namespace quib
