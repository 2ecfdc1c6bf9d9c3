// The emergency copy on the real file system, written as a way out writes it: its name beside
// the file (never a name already taken, never through a link), its bytes and mode, nothing when
// nothing is unsaved, the line it leaves; and the copies the next start finds.
#include "console/way_out.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace quib {
namespace {

namespace fsys = std::filesystem;
using Campaign = std::array<std::uint8_t, 15105>;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class EmergencyCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quib-interrupts-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
    file_ = folder_ + "/camp.chl";
    campaign_.fill(0x41);
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char*>(campaign_.data()), campaign_.size());
  }
  void TearDown() override {
    DropEditsOnInterrupt();
    ::chmod(folder_.c_str(), 0700);
    fsys::remove_all(folder_);
  }

  // Watches the campaign as loaded, then edits one byte and keeps the edits.
  std::string EditAndKeep() {
    KeepEditsOnInterrupt(file_, campaign_);
    campaign_[100] = 0x42;
    return KeepEditsNow();
  }
  std::vector<std::uint8_t> Edited() const {
    return std::vector<std::uint8_t>(campaign_.begin(), campaign_.end());
  }
  std::string In(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::string file_;
  Campaign campaign_;
};

TEST_F(EmergencyCopyTest, NothingUnsavedWritesNothing) {
  KeepEditsOnInterrupt(file_, campaign_);
  campaign_[7] = 0x00;
  campaign_[7] = 0x41;  // changed and changed back: as loaded
  EXPECT_EQ(KeepEditsNow(), "");
  EXPECT_FALSE(fsys::exists(In("camp.chl.save")));

  KeepEditsOnInterrupt(file_, campaign_);
  campaign_[7] = 0x00;
  DropEditsOnInterrupt();  // the user chose to leave
  EXPECT_EQ(KeepEditsNow(), "");
  EXPECT_FALSE(fsys::exists(In("camp.chl.save")));
}

// What stands beside the file already, and the name the copy takes.
TEST_F(EmergencyCopyTest, TakesTheFirstFreeNameAndNeverFollowsOrOverwrites) {
  const struct {
    const char* name;
    std::vector<std::string> present;  // "link:" a link to a file outside, "dangling:", "dir:"
    const char* copy;
  } cases[] = {
      {"nothing there", {}, "camp.chl.save"},
      {"an earlier copy", {"camp.chl.save"}, "camp.chl.save.1"},
      {"two earlier copies", {"camp.chl.save", "camp.chl.save.1"}, "camp.chl.save.2"},
      {"a gap", {"camp.chl.save", "camp.chl.save.2"}, "camp.chl.save.1"},
      {"a link to another file", {"link:camp.chl.save"}, "camp.chl.save.1"},
      {"a dangling link", {"dangling:camp.chl.save"}, "camp.chl.save.1"},
      {"a folder", {"dir:camp.chl.save"}, "camp.chl.save.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fsys::directory_iterator(folder_)) {
      if (entry.path().filename() != "camp.chl") fsys::remove_all(entry.path());
    }
    const std::string outside = folder_ + "/outside";
    for (const std::string& p : c.present) {
      if (p.rfind("link:", 0) == 0) {
        WriteText(outside, "someone else's");
        fsys::create_symlink(outside, In(p.substr(5)));
      } else if (p.rfind("dangling:", 0) == 0) {
        fsys::create_symlink(folder_ + "/nowhere", In(p.substr(9)));
      } else if (p.rfind("dir:", 0) == 0) {
        fsys::create_directory(In(p.substr(4)));
      } else {
        WriteText(In(p), "earlier");
      }
    }
    campaign_.fill(0x41);
    EXPECT_EQ(EditAndKeep(), "the unsaved edits are in '" + In(c.copy) + "'");
    EXPECT_EQ(ReadBytes(In(c.copy)), Edited());
    const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const std::string& p : c.present) {
      if (p.find(':') == std::string::npos) {
        EXPECT_EQ(ReadBytes(In(p)), earlier);
      }
    }
    if (fsys::exists(outside)) {
      EXPECT_EQ(ReadBytes(outside).size(), 14u);  // "someone else's"
    }
    EXPECT_FALSE(fsys::exists(folder_ + "/nowhere"));
    EXPECT_EQ(ReadBytes(file_), std::vector<std::uint8_t>(15105, 0x41));
  }
}

TEST_F(EmergencyCopyTest, CopyHasTheFilesPermissionBitsWhateverTheUmask) {
  const mode_t old_mask = ::umask(077);
  for (mode_t mode : {0600, 0640, 0664, 0444}) {
    SCOPED_TRACE(mode);
    fsys::remove(In("camp.chl.save"));
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
    campaign_.fill(0x41);
    EditAndKeep();
    struct stat st {};
    ASSERT_EQ(::stat(In("camp.chl.save").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  ::umask(old_mask);
}

TEST_F(EmergencyCopyTest, NewFileCopyHasANewFilesMode) {
  fsys::remove(file_);
  const mode_t old_mask = ::umask(027);
  KeepEditsOnInterrupt(file_, campaign_);
  campaign_[0] = 0x00;
  EXPECT_EQ(KeepEditsNow(), "the unsaved edits are in '" + In("camp.chl.save") + "'");
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat(In("camp.chl.save").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(fsys::exists(file_));
}

TEST_F(EmergencyCopyTest, AFolderThatTakesNoCopySaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder (the tmux tests run as nobody)";
  ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  EXPECT_EQ(EditAndKeep(), "the unsaved edits could not be kept: cannot create '" +
                               In("camp.chl.save") + "': " + std::strerror(EACCES) +
                               " (error 13)");
  EXPECT_FALSE(fsys::exists(In("camp.chl.save")));
}

TEST_F(EmergencyCopyTest, ANameTooLongForACopySaysWhy) {
  const std::string deep = folder_ + "/" + std::string(251, 'c');  // 251 + ".save" > NAME_MAX
  KeepEditsOnInterrupt(deep, campaign_);
  campaign_[0] = 0x00;
  EXPECT_EQ(KeepEditsNow(), "the unsaved edits could not be kept: cannot create '" + deep +
                                ".save': " + std::strerror(ENAMETOOLONG) + " (error 36)");
}

TEST_F(EmergencyCopyTest, FindsTheCopiesEarlierRunsLeft) {
  EXPECT_EQ(FindEmergencyCopies(file_).count, 0);
  EXPECT_EQ(FindEmergencyCopies(file_).newest, "");
  // Not copies: other names, a link, a folder, a copy of another file.
  WriteText(In("camp.chl.saved"), "x");
  WriteText(In("camp.chl.save.x"), "x");
  WriteText(In("camp.chl.save."), "x");
  WriteText(In("other.chl.save"), "x");
  fsys::create_directory(In("camp.chl.save.7"));
  fsys::create_symlink(In("other.chl.save"), In("camp.chl.save.8"));
  EXPECT_EQ(FindEmergencyCopies(file_).count, 0);

  WriteText(In("camp.chl.save.3"), "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteText(In("camp.chl.save"), "x");  // written last: the newest, though numbered lowest
  const EmergencyCopies copies = FindEmergencyCopies(file_);
  EXPECT_EQ(copies.count, 2);
  EXPECT_EQ(copies.newest, file_ + ".save");

  // Named as the file was given.
  const std::string cwd = fsys::current_path();
  fsys::current_path(folder_);
  EXPECT_EQ(FindEmergencyCopies("camp.chl").newest, "camp.chl.save");
  EXPECT_EQ(FindEmergencyCopies("./camp.chl").newest, "./camp.chl.save");
  fsys::current_path(cwd);
}

// The line names the copy as every error line names a file: an escape byte in the name reaches
// the terminal escaped, while the copy itself gets the name byte for byte.
TEST_F(EmergencyCopyTest, TheLineShowsControlBytesInTheNameEscaped) {
  file_ = folder_ + "/c\x1b[2Jamp.chl";
  std::ofstream(file_, std::ios::binary) << "x";
  EXPECT_EQ(EditAndKeep(), "the unsaved edits are in '" + folder_ + "/c\\x1B[2Jamp.chl.save'");
  EXPECT_EQ(ReadBytes(file_ + ".save"), Edited());
  KeepEditsOnInterrupt(file_, campaign_);
  campaign_[200] = 0x43;
  EXPECT_EQ(KeepEditsNow(), "the unsaved edits are in '" + folder_ + "/c\\x1B[2Jamp.chl.save.1'");
}

}  // namespace
}  // namespace quib
