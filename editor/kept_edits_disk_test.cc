// The kept edits on the real POSIX disk, written as a way out writes them in its signal handler
// (KeepEditsOnWayOut) and, where the system's own rules count (links, umask, a folder's
// permission, a name's length), as KeepEditsNow writes them through the file layer.
#include "editor/kept_edits.h"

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
#include <vector>

#include "testing/temporary_folder.h"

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

// Which writer a case goes through.
enum class Writer { kWayOut, kNow };

std::string Keep(Writer writer) {
  if (writer == Writer::kNow) return KeepEditsNow();
  char line[64 * 1024];
  const std::size_t length = KeepEditsOnWayOut(line, sizeof line);
  EXPECT_EQ(std::strlen(line), length);
  return std::string(line, length);
}

class KeptEditsDiskTest : public ::testing::TestWithParam<Writer> {
 protected:
  void SetUp() override {
    campaign_.fill(0x41);
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char*>(campaign_.data()), campaign_.size());
  }
  void TearDown() override { StopWatchingForKeptEdits(); }

  // Watches the campaign as loaded, then edits one byte and keeps the edits.
  std::string EditAndKeep() {
    WatchForKeptEdits(RealFileSystem(), file_, campaign_);
    campaign_[100] = 0x42;
    return Keep(GetParam());
  }
  std::vector<std::uint8_t> Edited() const {
    return std::vector<std::uint8_t>(campaign_.begin(), campaign_.end());
  }
  std::string In(const std::string& name) const { return folder_ + "/" + name; }

  TemporaryFolder temporary_{"quib-kept-edits"};
  std::string folder_ = temporary_.utf8();
  std::string file_ = folder_ + "/camp.chl";
  Campaign campaign_;
};

// What stands beside the file already, and the name the kept edits take.
TEST_P(KeptEditsDiskTest, TakeTheFirstFreeNameAndNeverFollowOrOverwrite) {
  const struct {
    const char* name;
    std::vector<std::string> present;  // "link:" a link to a file outside, "dangling:", "dir:"
    const char* kept;
  } cases[] = {
      {"nothing there", {}, "camp.chl.save"},
      {"earlier kept edits", {"camp.chl.save"}, "camp.chl.save.1"},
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
    EXPECT_EQ(EditAndKeep(), "the unsaved edits are in '" + In(c.kept) + "'");
    EXPECT_EQ(ReadBytes(In(c.kept)), Edited());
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

TEST_P(KeptEditsDiskTest, HaveTheFilesPermissionBitsWhateverTheUmask) {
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

TEST_P(KeptEditsDiskTest, OfANewFileHaveANewFilesMode) {
  fsys::remove(file_);
  const mode_t old_mask = ::umask(027);
  WatchForKeptEdits(RealFileSystem(), file_, campaign_);  // the umask is read here
  campaign_[0] = 0x00;
  EXPECT_EQ(Keep(GetParam()), "the unsaved edits are in '" + In("camp.chl.save") + "'");
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat(In("camp.chl.save").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(fsys::exists(file_));
}

TEST_P(KeptEditsDiskTest, AFolderThatTakesNoneSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder (the tmux tests run as nobody)";
  ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  EXPECT_EQ(EditAndKeep(), "the unsaved edits could not be kept: cannot create '" +
                               In("camp.chl.save") + "': " + std::strerror(EACCES) +
                               " (error 13)");
  EXPECT_FALSE(fsys::exists(In("camp.chl.save")));
}

// A file whose FILE.save.999 would pass the system's 255-byte limit for a name keeps its edits
// under its name cut to 245 bytes (at a character's start) and marked "~": then ".save",
// ".save.1", and the next start finds them there.
TEST_P(KeptEditsDiskTest, ALongNameKeepsThemUnderItsNameCutToFit) {
  const std::string e_acute = "\xC3\xA9";  // two bytes
  const struct {
    std::string entry;
    std::string kept;  // the kept edits' entry, as the rule gives it (by hand)
  } cases[] = {
      // 246 + ".save.999" is 255: it fits as it is.
      {std::string(246, 'c'), std::string(246, 'c') + ".save"},
      {std::string(247, 'c'), std::string(245, 'c') + "~.save"},
      {std::string(252, 'c'), std::string(245, 'c') + "~.save"},
      {std::string(255, 'c'), std::string(245, 'c') + "~.save"},
      // The 245th byte would split a character: the cut comes before it.
      {std::string(244, 'c') + e_acute + std::string(9, 'c'),
       std::string(244, 'c') + "~.save"},
      {std::string(243, 'c') + e_acute + std::string(9, 'c'),
       std::string(243, 'c') + e_acute + "~.save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.size());
    for (const auto& entry : fsys::directory_iterator(folder_)) fsys::remove(entry.path());
    const std::string file = In(c.entry);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(campaign_.data()), campaign_.size());
    for (const std::string tail : {"", ".1"}) {
      WatchForKeptEdits(RealFileSystem(), file, campaign_);
      campaign_[0] ^= 0x01;
      EXPECT_EQ(Keep(GetParam()), "the unsaved edits are in '" + In(c.kept) + tail + "'");
      EXPECT_EQ(ReadBytes(In(c.kept) + tail), Edited());
      StopWatchingForKeptEdits();
    }
    EXPECT_EQ(FindKeptEdits(RealFileSystem(), file).count, 2);
    EXPECT_EQ(KeptEditsName(file, 1), In(c.kept) + ".1");
  }
}

// The file takes the name byte for byte, escape and all; the line shows it escaped.
TEST_P(KeptEditsDiskTest, TakeANameWithControlBytesByteForByte) {
  file_ = folder_ + "/c\x1b[2Jamp.chl";
  std::ofstream(file_, std::ios::binary) << "x";
  EXPECT_EQ(EditAndKeep(), "the unsaved edits are in '" + folder_ + "/c\\x1B[2Jamp.chl.save'");
  EXPECT_EQ(ReadBytes(file_ + ".save"), Edited());
}

INSTANTIATE_TEST_SUITE_P(BothWriters, KeptEditsDiskTest,
                         ::testing::Values(Writer::kWayOut, Writer::kNow),
                         [](const auto& info) {
                           return info.param == Writer::kWayOut ? "OnWayOut" : "Now";
                         });

// On the real disk, by both writers: no temporary is left beside the file, whether the kept
// edits took their name or failed to; and a save under way whose file already holds the
// campaign keeps nothing.
TEST_P(KeptEditsDiskTest, LeaveNoTemporaryAndKeepNothingOnceSaved) {
  auto temporaries = [&] {
    int count = 0;
    for (const auto& entry : fsys::directory_iterator(folder_)) {
      count += entry.path().filename().string().starts_with(".quibtask-kept") ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(EditAndKeep(), "the unsaved edits are in '" + In("camp.chl.save") + "'");
  EXPECT_EQ(temporaries(), 0);
  // Every name taken: the writing fails at its rename.
  const std::string other = In("other.chl");
  for (int number = 0; number < 1000; ++number) WriteText(KeptEditsName(other, number), "x");
  WatchForKeptEdits(RealFileSystem(), other, campaign_);
  campaign_[101] = 0x43;
  EXPECT_NE(Keep(GetParam()).find("could not be kept"), std::string::npos);
  EXPECT_EQ(temporaries(), 0);

  fsys::remove(In("camp.chl.save"));
  campaign_.fill(0x41);
  WatchForKeptEdits(RealFileSystem(), file_, campaign_);
  campaign_[100] = 0x42;
  BeginKeptEditsSave();
  std::ofstream(file_, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(campaign_.data()), campaign_.size());  // saved
  EXPECT_EQ(Keep(GetParam()), "");
  EXPECT_FALSE(fsys::exists(In("camp.chl.save")));
  EndKeptEditsSave(false);
}

}  // namespace
}  // namespace quib
