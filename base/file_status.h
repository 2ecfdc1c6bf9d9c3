// The POSIX file layer's stat, lstat and fstat: the system's own, or the browser's with the
// modified time its file system keeps to the millisecond (its stat gives whole seconds); a stat
// as the file seam's FileInfo.
#ifndef QUIB_BASE_FILE_STATUS_H_
#define QUIB_BASE_FILE_STATUS_H_

#include <sys/stat.h>

#include "base/file_system.h"

namespace quib {

// As stat(2), lstat(2) and fstat(2): 0, or -1 with errno set.
int StatusOfName(const char* path, struct stat* st);
int StatusOfLink(const char* path, struct stat* st);
int StatusOfOpenFile(int fd, struct stat* st);

// st as a FileInfo: its kind, mode, size, owner, links, identity and modified time.
void DescribeStatus(const struct stat& st, FileInfo* info);

}  // namespace quib

#endif  // QUIB_BASE_FILE_STATUS_H_
