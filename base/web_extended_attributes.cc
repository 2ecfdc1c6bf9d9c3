// Extended attributes in the browser's file system, which keeps none: there are never any to
// read, and asking for one is refused as a POSIX file system without them refuses it.
#include <cerrno>

#include "base/extended_attributes.h"

namespace quib {

Status ReadExtendedAttributes(int, std::vector<FileAttribute>* attributes) {
  attributes->clear();
  return Status::Ok();
}

Status WriteExtendedAttributes(int, const std::vector<FileAttribute>& attributes) {
  return attributes.empty() ? Status::Ok() : Status::FromErrno(ENOTSUP);
}

}  // namespace quib
