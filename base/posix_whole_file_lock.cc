// Whole-file locks on POSIX: flock(2) itself, which the system ends when the file is closed.
#include <sys/file.h>

#include "base/whole_file_lock.h"

namespace quib {

int LockWholeFile(int fd, int operation) { return ::flock(fd, operation); }

void ForgetWholeFileLocks(int) {}

}  // namespace quib
