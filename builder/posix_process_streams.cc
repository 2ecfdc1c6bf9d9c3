#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "builder/process_streams.h"

namespace quib {
namespace {

// Writes all of text to fd, going on after a partial write or a signal.
Status WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::FromErrno(errno);
    if (n == 0) return Status::FileError(kErrorShortWrite, "the write stopped short");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

class PosixStreams final : public PatchStreams {
 public:
  PosixStreams() {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write like any other
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
      closed_[fd] = true;
      // The lowest free number is fd itself, the ones below being open by now.
      const int held = ::open("/dev/null", O_RDWR);
      if (held >= 0 && held != fd) ::close(held);
    }
  }

  Status Out(std::string_view text) override {
    if (closed_[1]) return Status::FromErrno(EBADF);
    return WriteAll(1, text);
  }

  void Note(const std::string& line) override {
    if (!closed_[2]) (void)WriteAll(2, "quibpatch: " + line + "\n");
  }

 private:
  bool closed_[3] = {false, false, false};
};

}  // namespace

PatchStreams& ProcessStreams() {
  static PosixStreams streams;
  return streams;
}

}  // namespace quib
