// stat, lstat and fstat in the browser: emscripten's, whose modified time is in whole seconds,
// given the milliseconds its file system keeps for the file (so that of two files written a
// moment apart the later is the newer, as on a real disk). A file system that keeps no such
// time leaves the seconds as they are.
#include <emscripten.h>

#include "base/file_status.h"

namespace quib {
namespace {

// The modified time of the file at path (its link's own with follow 0), or of the open file
// fd, in milliseconds since the epoch; -1 where the file system does not say.
EM_JS(double, quib_modified_ms_of_path, (const char* path, int follow), {
  try {
    var node = FS.lookupPath(UTF8ToString(path), {follow: !!follow}).node;
    return typeof node.timestamp === 'number' ? node.timestamp : -1;
  } catch (e) {
    return -1;
  }
});

EM_JS(double, quib_modified_ms_of_fd, (int fd), {
  var stream = FS.getStream(fd);
  return stream && typeof stream.node.timestamp === 'number' ? stream.node.timestamp : -1;
});

int WithMilliseconds(int result, double ms, struct stat* st) {
  if (result == 0 && ms >= 0) {
    const long long whole = static_cast<long long>(ms);
    st->st_mtim.tv_sec = static_cast<time_t>(whole / 1000);
    st->st_mtim.tv_nsec = static_cast<long>(whole % 1000) * 1000000L;
  }
  return result;
}

}  // namespace

int StatusOfName(const char* path, struct stat* st) {
  const int result = ::stat(path, st);
  return WithMilliseconds(result, result == 0 ? quib_modified_ms_of_path(path, 1) : -1, st);
}

int StatusOfLink(const char* path, struct stat* st) {
  const int result = ::lstat(path, st);
  return WithMilliseconds(result, result == 0 ? quib_modified_ms_of_path(path, 0) : -1, st);
}

int StatusOfOpenFile(int fd, struct stat* st) {
  const int result = ::fstat(fd, st);
  return WithMilliseconds(result, result == 0 ? quib_modified_ms_of_fd(fd) : -1, st);
}

}  // namespace quib
