// Extended attributes on POSIX: listed, read and written by file descriptor (flistxattr(2),
// fgetxattr(2), fsetxattr(2), fremovexattr(2)).
#include "base/extended_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace quib {
namespace {

Status LastError() { return Status::FromErrno(errno); }

// The file system keeps no extended attributes (or none of this kind).
bool NoAttributes(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The names of the extended attributes of fd, as flistxattr gives them.
Status AttributeNames(int fd, std::vector<std::string>* names) {
  names->clear();
  std::vector<char> list;
  // The size is asked for first and the list read after; if the list outgrew the buffer in
  // between, both calls run again.
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    // A file system without attributes counts as a file that has none, so the callers go on with
    // an empty list.
    if (size < 0) return NoAttributes(errno) ? Status::Ok() : LastError();
    // The spare byte keeps the buffer from being empty: given size 0, flistxattr would only report
    // the length and fill in nothing.
    list.resize(static_cast<std::size_t>(size) + 1);
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // an attribute was added meanwhile
    if (got < 0) return LastError();
    // The names lie end to end, each closed by a zero byte: "user.a\0user.b\0" is read at 0 and at
    // 7, and ends at 14.
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::string name(list.data() + at);
      at += name.size() + 1;
      if (!name.empty()) names->push_back(name);
    }
    return Status::Ok();
  }
}

}  // namespace

Status ReadExtendedAttributes(int fd, std::vector<FileAttribute>* attributes) {
  attributes->clear();
  std::vector<std::string> names;
  if (Status s = AttributeNames(fd, &names); !s.ok()) return s;
  for (const std::string& name : names) {
    FileAttribute attribute{name, {}};
    for (;;) {
      const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
      if (size < 0 && errno == ENODATA) break;  // removed meanwhile
      if (size < 0) return LastError();
      attribute.value.resize(static_cast<std::size_t>(size));
      const ssize_t got =
          ::fgetxattr(fd, name.c_str(), attribute.value.data(), attribute.value.size());
      if (got < 0 && errno == ERANGE) continue;
      if (got < 0) return LastError();
      // The value may have shrunk since its size was asked for, so only the bytes actually read
      // are kept.
      attribute.value.resize(static_cast<std::size_t>(got));
      attributes->push_back(std::move(attribute));
      break;
    }
  }
  return Status::Ok();
}

// Makes the attributes of fd match the list: those not in it are removed first, then each listed
// one is set. The first failure returns at once and leaves the changes made so far.
Status WriteExtendedAttributes(int fd, const std::vector<FileAttribute>& attributes) {
  std::vector<std::string> present;
  if (Status s = AttributeNames(fd, &present); !s.ok()) return s;
  for (const std::string& name : present) {
    const bool wanted = std::any_of(attributes.begin(), attributes.end(),
                                    [&](const FileAttribute& a) { return a.name == name; });
    if (!wanted && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
      return LastError();
    }
  }
  for (const FileAttribute& attribute : attributes) {
    // Flag 0 creates the attribute or replaces its value, whichever applies.
    if (::fsetxattr(fd, attribute.name.c_str(), attribute.value.data(),
                    attribute.value.size(), 0) != 0) {
      return LastError();
    }
  }
  return Status::Ok();
}

}  // namespace quib
