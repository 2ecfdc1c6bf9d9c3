// stat, lstat and fstat on POSIX: the system's own, whose times carry their nanoseconds.
#include "base/file_status.h"

namespace quib {

int StatusOfName(const char* path, struct stat* st) { return ::stat(path, st); }
int StatusOfLink(const char* path, struct stat* st) { return ::lstat(path, st); }
int StatusOfOpenFile(int fd, struct stat* st) { return ::fstat(fd, st); }

}  // namespace quib
