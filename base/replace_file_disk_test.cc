// Replacing on the real file system: modes, owners and links as the system keeps them, a nearly
// full disk (a tiny tmpfs, mounted when running as root) and folders the user may not write.
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "testing/byte_patterns.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

namespace fsys = std::filesystem;
using ByteVector = std::vector<std::uint8_t>;

constexpr uid_t kNobody = 65534;

// A campaign's size; the routine itself takes data of any size.
constexpr std::size_t kChallengeSetSize = 15105;

void WriteBytes(const std::string& path, const ByteVector& bytes, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_TRUE(out) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

ByteVector ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
  return st;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fsys::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs body as the unprivileged user nobody (a child process when running as root) and returns
// its result, 0..255.
int AsUnprivileged(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(255);
    }
    ::_exit(body() & 0xff);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

class SaveFileDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);  // reachable by the unprivileged user
  }
  void TearDown() override {
    if (!mount_.empty()) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  Status Save(const std::string& path) {
    return ReplaceFile(RealFileSystem(), path, image_, "quibtask");
  }
  ByteVector Image() const { return image_; }

  // Mounts a tmpfs of the given size at a new folder; false with *why when that cannot be.
  bool MountTmpfs(const std::string& name, std::size_t bytes, std::string* why) {
    if (::geteuid() != 0) {
      *why = "mounting a tmpfs needs root";
      return false;
    }
    const std::string point = Path(name);
    ::mkdir(point.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      *why = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
      return false;
    }
    mount_ = point;
    return true;
  }

  // Fills the file system at folder until not one more byte fits.
  static void Fill(const std::string& folder) {
    const std::string path = folder + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const ByteVector block(4096, 0xee);
    for (std::size_t size : {std::size_t{4096}, std::size_t{1}}) {
      while (::write(fd, block.data(), size) > 0) {
      }
    }
    ::close(fd);
  }

  static std::uint64_t FreeBytes(const std::string& folder) {
    struct statvfs vfs {};
    EXPECT_EQ(::statvfs(folder.c_str(), &vfs), 0);
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  }

  TemporaryFolder folder_{"quib-save"};
  std::string root_ = folder_.utf8();
  std::string mount_;
  const ByteVector image_ = Pattern(kChallengeSetSize, 100, 13);
};

TEST_F(SaveFileDiskTest, FileKeepsItsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0664, 0604}) {
    const std::string path = Path("camp.chl");
    WriteBytes(path, Pattern(30209, 1, 13), mode);
    const Status status = Save(path);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(ReadBytes(path), Image());
    EXPECT_EQ(LinkStat(path).st_mode & 07777, mode);
    EXPECT_EQ(Names(root_), std::vector<std::string>{"camp.chl"});
  }
}

TEST_F(SaveFileDiskTest, NewFileGetsTheModeTheUmaskAllows) {
  const mode_t before = ::umask(027);
  const Status status = Save(Path("new.chl"));
  ::umask(before);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(LinkStat(Path("new.chl")).st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(Path("new.chl")), Image());
}

TEST_F(SaveFileDiskTest, LinkStaysALinkAndItsTargetIsSaved) {
  ASSERT_EQ(::mkdir(Path("data").c_str(), 0755), 0);
  WriteBytes(Path("data/real.chl"), Pattern(kChallengeSetSize, 1, 13), 0600);
  ASSERT_EQ(::symlink("data/real.chl", Path("camp.chl").c_str()), 0);
  ASSERT_EQ(::symlink("camp.chl", Path("again.chl").c_str()), 0);  // a chain of two

  const Status status = Save(Path("again.chl"));
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_TRUE(S_ISLNK(LinkStat(Path("again.chl")).st_mode));
  EXPECT_TRUE(S_ISLNK(LinkStat(Path("camp.chl")).st_mode));
  EXPECT_EQ(fsys::read_symlink(Path("camp.chl")), "data/real.chl");
  EXPECT_EQ(ReadBytes(Path("data/real.chl")), Image());
  EXPECT_EQ(LinkStat(Path("data/real.chl")).st_mode & 07777, 0600u);
  EXPECT_EQ(Names(Path("data")), std::vector<std::string>{"real.chl"});
}

TEST_F(SaveFileDiskTest, DanglingLinkGetsItsTargetCreated) {
  ASSERT_EQ(::symlink("made.chl", Path("camp.chl").c_str()), 0);
  const Status status = Save(Path("camp.chl"));
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_TRUE(S_ISLNK(LinkStat(Path("camp.chl")).st_mode));
  EXPECT_EQ(ReadBytes(Path("made.chl")), Image());
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"camp.chl", "made.chl"}));
}

TEST_F(SaveFileDiskTest, EveryNameOfAHardLinkedFileSeesTheNewBytes) {
  WriteBytes(Path("camp.chl"), Pattern(30209, 1, 13), 0600);
  ASSERT_EQ(::link(Path("camp.chl").c_str(), Path("game.chl").c_str()), 0);
  const Status status = Save(Path("camp.chl"));
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(ReadBytes(Path("camp.chl")), Image());
  EXPECT_EQ(ReadBytes(Path("game.chl")), Image());
  EXPECT_EQ(LinkStat(Path("camp.chl")).st_ino, LinkStat(Path("game.chl")).st_ino);
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"camp.chl", "game.chl"}));
}

TEST_F(SaveFileDiskTest, FileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = Path("camp.chl");
  WriteBytes(path, Pattern(kChallengeSetSize, 1, 13), 0644);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  const Status status = Save(path);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(LinkStat(path).st_uid, kNobody);
  EXPECT_EQ(LinkStat(path).st_gid, kNobody);
  EXPECT_EQ(ReadBytes(path), Image());
}

// A disk with less room than one more copy: the file is rewritten in place, a longer one
// shortened; a new file cannot be made and none is left.
TEST_F(SaveFileDiskTest, NearlyFullDiskIsSavedInPlace) {
  std::string why;
  if (!MountTmpfs("tiny", 64 * 1024, &why)) GTEST_SKIP() << why;
  for (std::size_t size : {kChallengeSetSize, std::size_t{30209}}) {
    SCOPED_TRACE(size);
    const std::string path = mount_ + "/camp.chl";
    ::unlink((mount_ + "/filler").c_str());
    WriteBytes(path, Pattern(size, 1, 13), 0640);
    Fill(mount_);
    ASSERT_LT(FreeBytes(mount_), kChallengeSetSize) << "the disk must have no room for a copy";

    const Status status = Save(path);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(ReadBytes(path), Image());
    EXPECT_EQ(LinkStat(path).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(mount_), (std::vector<std::string>{"camp.chl", "filler"}));
  }

  Fill(mount_);
  const Status status = Save(mount_ + "/new.chl");
  EXPECT_EQ(status.error, ENOSPC) << status.message;
  EXPECT_EQ(Names(mount_), (std::vector<std::string>{"camp.chl", "filler"}));
  EXPECT_EQ(ReadBytes(mount_ + "/camp.chl"), Image());
}

// As an unprivileged user: folders that refuse a new file or a rename over the old one,
// while the file itself may be written, as plain rewriting would.
TEST_F(SaveFileDiskTest, UnwritableFolderIsSavedInPlaceAsAnUnprivilegedUser) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    mode_t directory_mode;
    mode_t file_mode;
    bool file_to_nobody;  // when root; otherwise the file is the user's own
    int code;
  } cases[] = {
      {"read-only directory", 0555, 0644, true, 0},
      {"read-only directory, read-only file", 0555, 0444, true, EACCES},
      // someone else's file, writable by all, in a sticky world-writable folder
      {"sticky directory", 01777, 0666, false, 0},
  };
  for (const auto& c : cases) {
    if (!root && !c.file_to_nobody) continue;  // needs a second user
    SCOPED_TRACE(c.name);
    const std::string folder = Path(std::string("d") + std::to_string(&c - cases));
    const std::string path = folder + "/camp.chl";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const ByteVector before = Pattern(kChallengeSetSize, 1, 13);
    WriteBytes(path, before, c.file_mode);
    if (root && c.file_to_nobody) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.directory_mode), 0);
    const struct stat owner = LinkStat(path);

    const int code = AsUnprivileged([&] { return Save(path).error; });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ReadBytes(path), c.code == 0 ? Image() : before);
    const struct stat after = LinkStat(path);
    EXPECT_EQ(after.st_mode & 07777, c.file_mode);
    EXPECT_EQ(after.st_uid, owner.st_uid);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"camp.chl"});
  }
}

// An ACL as the system keeps it in system.posix_acl_access (and _default): a version word, then
// one entry per tag and id, in order of tag.
ByteVector Acl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  ByteVector bytes = {2, 0, 0, 0};
  for (const auto& [tag, permissions, id] : entries) {
    for (std::uint32_t value : {tag, permissions}) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<std::uint8_t>(id >> shift));
    }
  }
  return bytes;
}
constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20, kNoId = 0xFFFFFFFF;

// The value of attribute name on path; empty when there is none.
ByteVector Attribute(const std::string& path, const char* name) {
  ByteVector value(4096);
  const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return value;
}

bool SetAttribute(const std::string& path, const char* name, const ByteVector& value,
                  std::string* why) {
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  *why = std::string("the file system keeps no ") + name + ": " + std::strerror(errno);
  return false;
}

// The file keeps its ACL, which lets another user read it though the group bits (the mask)
// do not let that user write, and its own attributes: the copy is given them all.
TEST_F(SaveFileDiskTest, FileKeepsItsAclAndExtendedAttributes) {
  const std::string path = Path("camp.chl");
  WriteBytes(path, Pattern(kChallengeSetSize, 1, 13), 0640);
  const ByteVector acl = Acl({{kUserObj, 6, kNoId}, {kUser, 6, kNobody}, {kGroupObj, 4, kNoId},
                              {kMask, 4, kNoId}, {kOther, 0, kNoId}});
  std::string why;
  if (!SetAttribute(path, "system.posix_acl_access", acl, &why) ||
      !SetAttribute(path, "user.origin", {'q', 'b'}, &why)) {
    GTEST_SKIP() << why;
  }
  const ino_t inode = LinkStat(path).st_ino;
  const Status status = Save(path);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(ReadBytes(path), Image());
  EXPECT_NE(LinkStat(path).st_ino, inode);  // by copy
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(path, "user.origin"), (ByteVector{'q', 'b'}));
  EXPECT_EQ(LinkStat(path).st_mode & 07777, 0640u);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"camp.chl"});
}

// A folder's default ACL is for new files: the copy that replaces a file without an ACL does
// not take it, and gives no one access the file did not give.
TEST_F(SaveFileDiskTest, AFoldersDefaultAclNeverWidensTheFile) {
  const std::string folder = Path("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/camp.chl";
  WriteBytes(path, Pattern(kChallengeSetSize, 1, 13), 0600);
  std::string why;
  if (!SetAttribute(folder, "system.posix_acl_default",
                    Acl({{kUserObj, 7, kNoId}, {kUser, 7, kNobody}, {kGroupObj, 5, kNoId},
                         {kMask, 7, kNoId}, {kOther, 5, kNoId}}),
                    &why)) {
    GTEST_SKIP() << why;
  }
  const Status status = Save(path);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(ReadBytes(path), Image());
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), ByteVector{});
  EXPECT_EQ(LinkStat(path).st_mode & 07777, 0600u);
}

TEST_F(SaveFileDiskTest, FileKeepsSetuidAndSetgidWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = Path("camp.chl");
  WriteBytes(path, Pattern(kChallengeSetSize, 1, 13), 0755);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06755), 0);
  const Status status = Save(path);
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(ReadBytes(path), Image());
  EXPECT_EQ(LinkStat(path).st_mode & 07777, 06755u);
  EXPECT_EQ(LinkStat(path).st_uid, kNobody);
  EXPECT_EQ(LinkStat(path).st_gid, kNobody);
}

// Read-only means read-only for root as well: a file with no write bit is neither opened for
// writing nor replaced, whoever runs the program.
TEST_F(SaveFileDiskTest, AFileWithNoWriteBitIsRefusedWhoeverAsks) {
  const std::string path = Path("camp.chl");
  const ByteVector before = Pattern(kChallengeSetSize, 1, 13);
  WriteBytes(path, before, 0444);
  const Status status = Save(path);
  EXPECT_EQ(status.error, EACCES) << status.message;
  std::unique_ptr<File> file;
  EXPECT_EQ(ExitStatus(OpenExistingFile(RealFileSystem(), path, OpenMode::kReadWrite, &file)),
            kErrorNotOpen);
  EXPECT_TRUE(OpenExistingFile(RealFileSystem(), path, OpenMode::kReadOnly, &file).ok());
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(LinkStat(path).st_mode & 07777, 0444u);
}

// Between the read and the save another user puts a link to a file of theirs (or root's) in
// place of the campaign: the save is refused, the link and its target stay as they are.
TEST_F(SaveFileDiskTest, ALinkPlantedAfterTheReadIsRefused) {
  const std::string path = Path("camp.chl");
  const std::string victim = Path("victim");
  WriteBytes(path, Pattern(kChallengeSetSize, 1, 13), 0644);
  WriteBytes(victim, Pattern(77, 9, 13), 0600);
  FileIdentity identity;
  ASSERT_TRUE(IdentifyFile(RealFileSystem(), path, &identity).ok());
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);

  const Status status = ReplaceFile(RealFileSystem(), path, &identity, Image(), "quibtask");
  EXPECT_TRUE(status.is(StatusKind::kRefusal)) << status.message;
  EXPECT_EQ(ReadBytes(victim), Pattern(77, 9, 13));
  EXPECT_TRUE(S_ISLNK(LinkStat(path).st_mode));
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"camp.chl", "victim"}));
}

// Runs a save of path in a child process under a file-size limit of limit bytes, SIGXFSZ
// ignored as the programs have it; the child's exit status is the save's error number, or 255
// for a message that claims the old bytes were lost.
int SaveUnderSizeLimit(const std::string& path, rlim_t limit, const ByteVector& image) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit size_limit = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) ::_exit(254);
    const Status status = ReplaceFile(RealFileSystem(), path, image, "quibtask");
    if (status.message.find("could not be put back") != std::string::npos) ::_exit(255);
    ::_exit(status.error & 0xff);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A write past the file-size limit fails with EFBIG: a hard-linked file rewritten in place
// ends with its old bytes under both names (never a mix), and the line does not claim
// otherwise; a copy that cannot be written leaves no temporary. Under a limit the file fits,
// the save goes through.
TEST_F(SaveFileDiskTest, AFileSizeLimitLeavesTheOldFileOrTheNewOne) {
  for (const bool linked : {true, false}) {
    for (const rlim_t limit : {rlim_t{5120}, rlim_t{10000}, rlim_t{1 << 20}}) {
      SCOPED_TRACE(std::string(linked ? "hard-linked, " : "by copy, ") + std::to_string(limit));
      const std::string path = Path("camp.chl");
      ::unlink(Path("game.chl").c_str());
      const ByteVector before = Pattern(kChallengeSetSize, 1, 13);
      WriteBytes(path, before, 0644);
      if (linked) {
        ASSERT_EQ(::link(path.c_str(), Path("game.chl").c_str()), 0);
      }

      const int code = SaveUnderSizeLimit(path, limit, Image());
      const bool fits = limit >= kChallengeSetSize;
      EXPECT_EQ(code, fits ? 0 : EFBIG);
      EXPECT_EQ(ReadBytes(path), fits ? Image() : before);
      if (linked) {
        EXPECT_EQ(ReadBytes(Path("game.chl")), ReadBytes(path));
        EXPECT_EQ(LinkStat(path).st_ino, LinkStat(Path("game.chl")).st_ino);
      }
      EXPECT_EQ(Names(root_), linked ? (std::vector<std::string>{"camp.chl", "game.chl"})
                                     : std::vector<std::string>{"camp.chl"});
    }
  }
}

}  // namespace
}  // namespace quib
