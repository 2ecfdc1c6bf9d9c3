// A save over a FIFO that was put in place of the campaign on the real POSIX disk, in a child
// process so that a save that waits is seen as one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "challenge/challenge_set.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

ChallengeSet NewSet() {
  ChallengeSet set;
  set.bytes.fill(0x22);
  return set;
}

// Runs body in a child process; its exit status, or -1 when it was still running after 10 s.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(SaveFaultTest, AFifoPutInPlaceOfTheFileNeverMakesTheSaveWait) {
  // The campaign was replaced by a FIFO while it was edited, and whatever writes to that FIFO
  // has filled it: a write would wait for a reader that never comes.
  const TemporaryFolder folder("quibtask-fifo");
  const std::string fifo = folder.utf8() + "/camp.chl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int holder = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  const std::vector<char> block(4096, 'x');
  while (write(holder, block.data(), block.size()) > 0) {
  }
  // Anything but a regular file is refused before it is opened.
  const int result = InChild([&] {
    const Status status = ReplaceFile(RealFileSystem(), fifo, NewSet().bytes, "quibtask");
    return status.is(StatusKind::kRefusal) && status.message == "'" + fifo + "' is not a regular file" ? 0 : 1;
  });
  EXPECT_EQ(result, 0) << "-1: the save waited";
  close(holder);
}

}  // namespace
}  // namespace quib
