// The tests' error lines in the browser: emscripten's C library (musl's texts, WASI's numbers)
// for each error the tests meet, beside glibc's on Linux, from the two systems' tables.
#include <cstdlib>
#include <string>

#include "testing/system_errors.h"

namespace quib {
namespace {

struct Error {
  int linux_number;
  std::string_view linux_text;
  int number;
  std::string_view text;
};

constexpr Error kErrors[] = {
    {1, "Operation not permitted", 63, "Operation not permitted"},                    // EPERM
    {2, "No such file or directory", 44, "No such file or directory"},                // ENOENT
    {4, "Interrupted system call", 27, "Interrupted system call"},                    // EINTR
    {5, "Input/output error", 29, "I/O error"},                                       // EIO
    {9, "Bad file descriptor", 8, "Bad file descriptor"},                             // EBADF
    {11, "Resource temporarily unavailable", 6, "Resource temporarily unavailable"},  // EAGAIN
    {13, "Permission denied", 2, "Permission denied"},                                // EACCES
    {16, "Device or resource busy", 10, "Resource busy"},                             // EBUSY
    {17, "File exists", 20, "File exists"},                                           // EEXIST
    {20, "Not a directory", 54, "Not a directory"},                                   // ENOTDIR
    {21, "Is a directory", 31, "Is a directory"},                                     // EISDIR
    {22, "Invalid argument", 28, "Invalid argument"},                                 // EINVAL
    {24, "Too many open files", 33, "No file descriptors available"},                 // EMFILE
    {27, "File too large", 22, "File too large"},                                     // EFBIG
    {28, "No space left on device", 51, "No space left on device"},                   // ENOSPC
    {30, "Read-only file system", 69, "Read-only file system"},                       // EROFS
    {31, "Too many links", 34, "Too many links"},                                     // EMLINK
    {32, "Broken pipe", 64, "Broken pipe"},                                           // EPIPE
    {35, "Resource deadlock avoided", 16, "Resource deadlock would occur"},           // EDEADLK
    {36, "File name too long", 37, "Filename too long"},                  // ENAMETOOLONG
    {38, "Function not implemented", 52, "Function not implemented"},     // ENOSYS
    {40, "Too many levels of symbolic links", 32, "Symbolic link loop"},  // ELOOP
    {95, "Operation not supported", 138, "Not supported"},                // ENOTSUP
    {122, "Disk quota exceeded", 19, "Quota exceeded"},                   // EDQUOT
};

}  // namespace

int OnThisSystem(int linux_number) {
  for (const Error& e : kErrors) {
    if (e.linux_number == linux_number) return e.number;
  }
  return linux_number;
}

std::string OnThisSystem(std::string_view linux_line) {
  // One pass from left to right, so that no part already given is read again.
  constexpr std::string_view kNumber = "(error ";
  std::string line;
  std::size_t at = 0;
  while (at < linux_line.size()) {
    const std::string_view rest = linux_line.substr(at);
    if (rest.starts_with(kNumber)) {
      std::size_t end = kNumber.size();
      while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
      if (end > kNumber.size() && end < rest.size() && rest[end] == ')') {
        const int number = std::atoi(std::string(rest.substr(kNumber.size())).c_str());
        line += std::string(kNumber) + std::to_string(OnThisSystem(number)) + ")";
        at += end + 1;
        continue;
      }
    }
    bool given = false;
    for (const Error& e : kErrors) {
      if (e.linux_text != e.text && rest.starts_with(e.linux_text)) {
        line += e.text;
        at += e.linux_text.size();
        given = true;
        break;
      }
    }
    if (!given) line += linux_line[at++];
  }
  return line;
}

}  // namespace quib
