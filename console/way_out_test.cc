// The way out on POSIX with real signals in a forked process: a signal sent from outside held
// until a key wait, a fault acting where it happens, and every way out's order: the save's
// temporary removed, the hook, the console's restore, the hook's line on standard error, the
// end by the signal.
#include "console/way_out.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "console/key_wait.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

namespace fsys = std::filesystem;

// Where the child's hook and restore tell what they saw, in order.
int g_marks = -1;
const char* g_hook_line = "";
std::string g_folder;

void Mark(const char* text) {
  const ssize_t written = ::write(g_marks, text, std::strlen(text));
  (void)written;  // a mark the parent misses fails the test by itself
}

std::size_t Hook(char* line, std::size_t size) {
  std::size_t names = 0;
  for (const auto& entry : fsys::directory_iterator(g_folder)) {
    (void)entry;
    ++names;
  }
  Mark(names == 1 ? "hook(no temporary) " : "hook(temporary there) ");
  std::strncpy(line, g_hook_line, size - 1);
  line[size - 1] = '\0';
  return std::strlen(line);
}

void Restore() { Mark("restore "); }

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

struct Ended {
  int status = 0;
  std::string marks;
  std::string error;  // standard error
};

// Runs body in a child that has taken the ways out, its hook and restore marking.
Ended RunChild(const char* hook_line, const std::function<void()>& body) {
  int marks[2];
  int error[2];
  EXPECT_EQ(::pipe(marks), 0);
  EXPECT_EQ(::pipe(error), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(marks[0]);
    ::close(error[0]);
    ::dup2(error[1], STDERR_FILENO);
    g_marks = marks[1];
    g_hook_line = hook_line;
    InstallConsoleRestore(Restore);
    SetWayOutHook(Hook);
    body();
    Mark("returned ");
    ::_exit(0);
  }
  ::close(marks[1]);
  ::close(error[1]);
  Ended ended;
  ended.marks = ReadAll(marks[0]);
  ended.error = ReadAll(error[0]);
  ::close(marks[0]);
  ::close(error[0]);
  ::waitpid(pid, &ended.status, 0);
  return ended;
}

class WayOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_folder = temporary_.utf8();
    file_ = g_folder + "/camp.chl";
    std::unique_ptr<File> made;
    ASSERT_TRUE(RealFileSystem().CreateNew(file_, 0644, &made).ok());
    ASSERT_TRUE(made->Close().ok());
  }
  TemporaryFolder temporary_{"quib-way-out"};
  std::string file_;
};

TEST_F(WayOutTest, ASignalFromOutsideWaitsForTheKeyWaitThenEndsTheProcessAsItDoes) {
  const Ended ended = RunChild("the unsaved edits are in 'x'", [] {
    ::kill(::getpid(), SIGTERM);
    Mark("held ");
    int input[2];
    if (::pipe(input) != 0) return;
    (void)WaitForKeyInput(input[0], 1000);
  });
  EXPECT_EQ(ended.marks, "held hook(no temporary) restore ");
  EXPECT_EQ(ended.error, "quibtask: the unsaved edits are in 'x'\n");
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
}

TEST_F(WayOutTest, ReleasingLetsAHeldSignalAct) {
  const Ended ended = RunChild("", [] {
    ::kill(::getpid(), SIGHUP);
    Mark("held ");
    ReleaseWaysOut();
  });
  EXPECT_EQ(ended.marks, "held hook(no temporary) restore ");
  EXPECT_EQ(ended.error, "");  // the hook had nothing to say
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGHUP);
}

// A fault in the middle of a save (its temporary whole, not yet renamed): the temporary is
// gone before the hook runs, and the file keeps its bytes.
TEST_F(WayOutTest, AFaultDuringASaveRemovesItsTemporaryFirst) {
  class FaultAtFlush final : public File {
   public:
    explicit FaultAtFlush(std::unique_ptr<File> real) : real_(std::move(real)) {}
    Status Size(std::uint64_t* s) override { return real_->Size(s); }
    Status ReadAt(std::uint64_t o, std::span<std::uint8_t> b, std::size_t* g) override {
      return real_->ReadAt(o, b, g);
    }
    Status WriteAt(std::uint64_t o, std::span<const std::uint8_t> d, std::size_t* p) override {
      return real_->WriteAt(o, d, p);
    }
    Status Truncate(std::uint64_t s) override { return real_->Truncate(s); }
    Status Info(FileInfo* i) override { return real_->Info(i); }
    Status ChangeOwner(unsigned u, unsigned g) override { return real_->ChangeOwner(u, g); }
    Status ChangeMode(unsigned m) override { return real_->ChangeMode(m); }
    Status ReadAttributes(std::vector<FileAttribute>* a) override {
      return real_->ReadAttributes(a);
    }
    Status WriteAttributes(const std::vector<FileAttribute>& a) override {
      return real_->WriteAttributes(a);
    }
    Status Sync() override {
      std::abort();  // a fault signal: acts where it happens
    }
    Status Close() override { return real_->Close(); }

   private:
    std::unique_ptr<File> real_;
  };
  class Faulting final : public FileSystem {
   public:
    Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                           std::unique_ptr<File>* file) override {
      std::unique_ptr<File> real;
      Status s = real_.CreateTemporary(prefix, mode, path, &real);
      if (s.ok()) *file = std::make_unique<FaultAtFlush>(std::move(real));
      return s;
    }
    Status OpenExisting(const std::string& p, std::unique_ptr<File>* f) override {
      return real_.OpenExisting(p, f);
    }
    Status OpenForReading(const std::string& p, std::unique_ptr<File>* f) override {
      return real_.OpenForReading(p, f);
    }
    Status CreateNew(const std::string& p, unsigned m, std::unique_ptr<File>* f) override {
      return real_.CreateNew(p, m, f);
    }
    Status ListDirectory(const std::string& p, std::vector<std::string>* n) override {
      return real_.ListDirectory(p, n);
    }
    Status Stat(const std::string& p, FileInfo* i) override { return real_.Stat(p, i); }
    Status LinkStat(const std::string& p, FileInfo* i) override { return real_.LinkStat(p, i); }
    Status ReadLink(const std::string& p, std::string* t) override {
      return real_.ReadLink(p, t);
    }
    Status Rename(const std::string& a, const std::string& b) override {
      return real_.Rename(a, b);
    }
    Status Remove(const std::string& p) override { return real_.Remove(p); }
    Status SyncDirectory(const std::string& p) override { return real_.SyncDirectory(p); }
    unsigned NewFileMode() override { return real_.NewFileMode(); }

   private:
    FileSystem& real_ = RealFileSystem();
  };

  const std::string file = file_;
  const Ended ended = RunChild("the unsaved edits could not be kept", [&file] {
    Faulting fs;
    const std::vector<std::uint8_t> data(100, 0x42);
    (void)ReplaceFile(fs, file, data, "quibtask");
  });
  EXPECT_EQ(ended.marks, "hook(no temporary) restore ");
  EXPECT_EQ(ended.error, "quibtask: the unsaved edits could not be kept\n");
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGABRT);
  std::vector<std::string> names;
  ASSERT_TRUE(RealFileSystem().ListDirectory(g_folder, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"camp.chl"});
  FileInfo info;
  ASSERT_TRUE(RealFileSystem().Stat(file_, &info).ok());
  EXPECT_EQ(info.size, 0u);
}

}  // namespace
}  // namespace quib
