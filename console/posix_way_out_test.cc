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
#include "console/posix_key_wait.h"
#include "testing/flush_hook_file_system.h"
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


  const std::string file = file_;
  const Ended ended = RunChild("the unsaved edits could not be kept", [&file] {
    FlushHookFileSystem fs([] { std::abort(); });  // a fault signal: acts where it happens
    const std::vector<std::uint8_t> data(100, 0x42);
    (void)ReplaceFile(fs, file, data, "quibtask");
  });
  EXPECT_EQ(ended.marks, "hook(no temporary) restore ");
  EXPECT_EQ(ended.error, "quibtask: the unsaved edits could not be kept\n");
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGABRT);
  std::vector<std::string> names;
  ASSERT_TRUE(RealFileSystem().ListFolder(g_folder, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"camp.chl"});
  FileInfo info;
  ASSERT_TRUE(RealFileSystem().Stat(file_, &info).ok());
  EXPECT_EQ(info.size, 0u);
}

}  // namespace
}  // namespace quib
