// The process on POSIX: the arguments are bytes already, the streams never translate and are
// read and written with read(2) and write(2), a write past the file-size limit fails instead
// of ending the program, and a standard descriptor closed at start is held on /dev/null. A
// program is started by posix_spawnp, with the signals ignored here given back their defaults.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_status.h"
#include "base/process.h"
#include "base/whole_transfer.h"

extern char** environ;  // the environment a started program inherits

namespace quib {
namespace {

// Which of descriptors 0, 1 and 2 were closed when the program started.
bool closed_at_start[3] = {false, false, false};

Status WriteTo(int fd, std::string_view text) {
  if (text.empty()) return Status::Ok();
  if (closed_at_start[fd]) return Status::FromErrno(EBADF);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteWhole(std::span<const std::uint8_t>(bytes, text.size()),
                    [fd](std::span<const std::uint8_t> rest, std::size_t, std::size_t* put) {
                      ssize_t n;
                      do n = ::write(fd, rest.data(), rest.size());
                      while (n < 0 && errno == EINTR);
                      *put = n > 0 ? static_cast<std::size_t>(n) : 0;
                      return n < 0 ? Status::FromErrno(errno) : Status::Ok();
                    });
}

// The line of the live InterruptNotice and the actions it replaced.
char interrupt_line[InterruptNotice::kMostBytes];
std::size_t interrupt_length = 0;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction replaced[3];

// Async-signal-safe: the line, then the signal's own default action.
void EndWithLine(int signal_number) {
  for (std::size_t at = 0; at < interrupt_length;) {
    const ssize_t n = ::write(2, interrupt_line + at, interrupt_length - at);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) at += static_cast<std::size_t>(n);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

InterruptNotice::InterruptNotice(std::string_view line) {
  interrupt_length = std::min(line.size(), sizeof interrupt_line);
  std::memcpy(interrupt_line, line.data(), interrupt_length);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = EndWithLine;
  action.sa_flags = SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < 3; ++i) ::sigaction(kInterrupts[i], &action, &replaced[i]);
}

InterruptNotice::~InterruptNotice() {
  for (std::size_t i = 0; i < 3; ++i) ::sigaction(kInterrupts[i], &replaced[i], nullptr);
}

std::vector<std::string> StartProgram(int argc, char** argv, ClosedPipe closed_pipe) {
  // A write past the file-size limit (ulimit -f) then fails with EFBIG like any failed write,
  // and the program's own recovery runs, instead of SIGXFSZ ending it mid-write.
  ::signal(SIGXFSZ, SIG_IGN);
  if (closed_pipe == ClosedPipe::kFailsTheWrite) ::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // The lowest free number is fd itself, the ones below being open by now.
    const int held = ::open("/dev/null", O_RDWR);
    if (held >= 0 && held != fd) ::close(held);
  }
  return std::vector<std::string>(argv + 1, argv + argc);
}

Status ReadStandardInput(std::size_t limit, std::vector<std::uint8_t>* data) {
  data->clear();
  if (closed_at_start[0]) return Status::FromErrno(EBADF);
  return ReadToEnd(limit,
                   [](std::span<std::uint8_t> into, std::size_t* got) {
                     ssize_t n;
                     do n = ::read(0, into.data(), into.size());
                     while (n < 0 && errno == EINTR);
                     *got = n > 0 ? static_cast<std::size_t>(n) : 0;
                     return n < 0 ? Status::FromErrno(errno) : Status::Ok();
                   },
                   data);
}

Status StandardOutputInfo(FileInfo* info) {
  *info = FileInfo{};
  if (closed_at_start[1]) return Status::FromErrno(EBADF);
  struct stat st;
  if (::fstat(1, &st) != 0) return Status::FromErrno(errno);
  DescribeStatus(st, info);
  return Status::Ok();
}

Status WriteStandardOutput(std::string_view text) { return WriteTo(1, text); }
Status WriteStandardError(std::string_view text) { return WriteTo(2, text); }

Status RunProgram(const std::vector<std::string>& words, std::string* output, int* exit_status) {
  output->clear();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Status::FromErrno(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return Status::FromErrno(spawned);
  }
  char buffer[4096];
  int read_error = 0;
  while (true) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    output->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return Status::FromErrno(errno);
  }
  if (read_error != 0) return Status::FromErrno(read_error);
  *exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return Status::Ok();
}

}  // namespace quib
