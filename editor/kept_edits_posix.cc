// The kept edits written on POSIX by a way out, inside its signal handler: async-signal-safe
// calls only (open, fchmod, write, fsync, close, stat, and the prepared name's unlink), on
// the names, modes and error texts prepared when the campaign began to be watched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/status.h"
#include "editor/kept_edits_writer.h"

namespace quib {
namespace {

constexpr int kMostErrno = 160;
char g_reasons[kMostErrno + 1][sizeof(KeptEditsOutcome::reason)];  // ErrnoText of each
unsigned g_new_file_mode = 0644;

KeptEditsOutcome& Failed(KeptEditsOutcome* outcome, const char* operation, int error) {
  outcome->operation = operation;
  outcome->error = error;
  SetReason(outcome, error > 0 && error <= kMostErrno ? g_reasons[error] : "");
  return *outcome;
}

}  // namespace

void PrepareWayOutWriter() {
  for (int e = 1; e <= kMostErrno; ++e) {
    const std::string text = ErrnoText(e);
    std::strncpy(g_reasons[e], text.c_str(), sizeof g_reasons[e] - 1);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  g_new_file_mode = 0666u & ~static_cast<unsigned>(mask);
}

KeptEditsOutcome WriteKeptEditsOnWayOut(const WatchedCampaign& watched) {
  KeptEditsOutcome outcome;
  if (!Unsaved(watched)) return outcome;
  outcome.kind = KeptEditsOutcome::kNotKept;
  if (!watched.name_fits) {
    outcome.number = KeptEditsOutcome::kNoName;
    return Failed(&outcome, "name a copy of", ENAMETOOLONG);
  }
  struct stat st;
  const unsigned mode = ::stat(watched.file, &st) == 0
                            ? static_cast<unsigned>(st.st_mode) & 0777u
                            : g_new_file_mode;

  char name[sizeof watched.name];
  int fd = -1;
  for (int number = 0; number < kMostKeptEdits && fd < 0; ++number) {
    outcome.number = number;
    NameKeptEdits(watched, number, name);
    do {
      fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) return Failed(&outcome, "create", errno);
  }
  if (fd < 0) return Failed(&outcome, "create", EEXIST);
  (void)::fchmod(fd, static_cast<mode_t>(mode));  // the file's bits, whatever the umask

  std::size_t done = 0;
  while (done < watched.size) {
    const ssize_t n = ::write(fd, watched.campaign + done, watched.size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      // A part of the campaign would pass for the whole.
      (void)watched.removable.Remove(name + watched.name_length);
      if (n < 0) return Failed(&outcome, "write", error);
      Failed(&outcome, "write", kErrorShortWrite);
      SetReason(&outcome, "the write stopped short");
      return outcome;
    }
    done += static_cast<std::size_t>(n);
  }
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    outcome.kind = KeptEditsOutcome::kKept;
    return outcome;
  }
  Failed(&outcome, "", error);
  outcome.kind = KeptEditsOutcome::kKeptUnflushed;
  return outcome;
}

// The signals that reach a way out are held outside the key waits (console/way_out.h).
WatchLock::WatchLock() = default;
WatchLock::~WatchLock() = default;

}  // namespace quib
