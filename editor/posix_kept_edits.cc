// The kept edits written on POSIX by a way out, inside its signal handler: the system's own
// calls only (open, flock, fchmod, write, fsync, read, close, stat, lstat, fstat, the rename
// that never replaces and the prepared name's unlink), on the names, modes and error texts prepared when the
// campaign began to be watched.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/status.h"
#include "editor/kept_edits.h"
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

// The file read back with the system's own calls: exactly the campaign's bytes.
bool FileHoldsCampaign(const WatchedCampaign& watched) {
  int fd;
  do {
    fd = ::open(watched.file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) == watched.size;
  std::size_t done = 0;
  while (same && done < watched.size) {
    const ssize_t n = ::read(fd, watched.on_disk.data() + done, watched.size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) same = false;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return same && std::memcmp(watched.on_disk.data(), watched.campaign, watched.size) == 0;
}

// Takes the lock File::Lock takes (flock) on the temporary just made, as CreateHeldTemporary
// does: true when it is held and name still leads to it (a next start's clean-up removes
// only a temporary it holds the lock of, and checks the name under it), or where the file
// system keeps no locks (nothing is then ever taken for abandoned); false when a remover
// holds it or has already removed or replaced the name, and the name is the remover's.
bool HeldUnderItsName(int fd, const char* name) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return errno != EWOULDBLOCK && errno != EAGAIN;
  struct stat at_name;
  struct stat open;
  return ::lstat(name, &at_name) == 0 && ::fstat(fd, &open) == 0 && S_ISREG(at_name.st_mode) &&
         at_name.st_dev == open.st_dev && at_name.st_ino == open.st_ino;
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

void TellSaved(const WatchedCampaign&) {}

KeptEditsOutcome WriteKeptEditsOnWayOut(const WatchedCampaign& watched) {
  KeptEditsOutcome outcome;
  if (!Unsaved(watched, FileHoldsCampaign)) return outcome;
  outcome.kind = KeptEditsOutcome::kNotKept;
  if (!watched.name_fits) {
    outcome.number = KeptEditsOutcome::kNoName;
    return Failed(&outcome, "name a copy of", ENAMETOOLONG);
  }
  struct stat st;
  const unsigned mode = ::stat(watched.file, &st) == 0
                            ? static_cast<unsigned>(st.st_mode) & 0777u
                            : g_new_file_mode;

  // The temporary, held by the lock File::Lock takes (flock), so that no next start takes
  // it for abandoned while this process lives.
  struct timespec now = {};
  (void)::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 1000003u +
                             static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                             static_cast<std::uint64_t>(now.tv_nsec);
  char temporary[sizeof watched.temporary];
  std::memcpy(temporary, watched.temporary, watched.temporary_length);
  char* const tail = temporary + watched.temporary_length;
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
    TemporaryTail(seed + static_cast<std::uint64_t>(attempt), tail);
    do {
      fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) error = errno;
    if (fd < 0 && error != EEXIST) break;
    if (fd >= 0 && !HeldUnderItsName(fd, temporary)) {
      ::close(fd);  // a remover has the name, or has removed it: another one is made
      fd = -1;
      error = EEXIST;
    }
  }
  if (fd < 0) return Failed(&outcome, "create", error);
  (void)::fchmod(fd, static_cast<mode_t>(mode));  // the file's bits, whatever the umask
  auto give_up = [&](const char* operation, int failure) -> KeptEditsOutcome& {
    ::close(fd);
    // A part of the campaign would pass for the whole.
    (void)watched.removable_temporary.Remove(tail);
    return Failed(&outcome, operation, failure);
  };

  std::size_t done = 0;
  while (done < watched.size) {
    const ssize_t n = ::write(fd, watched.campaign + done, watched.size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up("write", errno);
    if (n == 0) {
      give_up("write", kErrorShortWrite);
      SetReason(&outcome, "the write stopped short");
      return outcome;
    }
    done += static_cast<std::size_t>(n);
  }
  error = ::fsync(fd) == 0 ? 0 : errno;
  // The first free name, taken without ever replacing what has it.
  char name[sizeof watched.name];
  int named = EEXIST;
  for (int number = 0; number < kMostKeptEdits && named == EEXIST; ++number) {
    outcome.number = number;
    NameKeptEdits(watched, number, name);
    named = RenameNoReplaceNow(temporary, name);
  }
  if (named != 0) return give_up("create", named);
  if (const int folder = ::open(watched.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    if (::fsync(folder) != 0 && errno != EINVAL && error == 0) error = errno;
    ::close(folder);
  }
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
