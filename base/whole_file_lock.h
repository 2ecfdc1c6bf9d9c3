// The POSIX file layer's whole-file locks between open files, as flock(2) takes them: the
// system's own, or the browser's, whose file system takes every flock and excludes nothing.
#ifndef QUIB_BASE_WHOLE_FILE_LOCK_H_
#define QUIB_BASE_WHOLE_FILE_LOCK_H_

namespace quib {

// As flock(fd, operation) (LOCK_SH, LOCK_EX or LOCK_UN, with LOCK_NB): 0, or -1 with errno set
// (EWOULDBLOCK: another open file of the same file holds a lock that excludes this one).
int LockWholeFile(int fd, int operation);

// Called just before fd is closed: the locks its open file holds end with it.
void ForgetWholeFileLocks(int fd);

}  // namespace quib

#endif  // QUIB_BASE_WHOLE_FILE_LOCK_H_
