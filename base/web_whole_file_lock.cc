// Whole-file locks in the browser: emscripten's flock takes every lock and excludes nothing, so
// the locks between the open files of the module (the one process there is) are kept here, by
// file (device and inode), as flock keeps them. Nothing else runs while the module waits, so a
// wait for a lock another open file holds could never end: it fails with EDEADLK.
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "base/whole_file_lock.h"

namespace quib {
namespace {

struct Held {
  dev_t device;
  ino_t inode;
  bool exclusive;
};

// Each open file (by descriptor) that holds a lock, and which.
std::map<int, Held>& Locks() {
  static std::map<int, Held> locks;
  return locks;
}

}  // namespace

int LockWholeFile(int fd, int operation) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  const int kind = operation & (LOCK_SH | LOCK_EX | LOCK_UN);
  if (kind != LOCK_SH && kind != LOCK_EX && kind != LOCK_UN) {
    errno = EINVAL;
    return -1;
  }
  if (kind == LOCK_UN) {
    Locks().erase(fd);
    return 0;
  }
  const bool exclusive = kind == LOCK_EX;
  for (const auto& [other, held] : Locks()) {
    if (other == fd || held.device != st.st_dev || held.inode != st.st_ino) continue;
    if (exclusive || held.exclusive) {
      errno = (operation & LOCK_NB) != 0 ? EWOULDBLOCK : EDEADLK;
      return -1;
    }
  }
  Locks()[fd] = Held{st.st_dev, st.st_ino, exclusive};
  return 0;
}

void ForgetWholeFileLocks(int fd) { Locks().erase(fd); }

}  // namespace quib
