#include "base/status.h"

#include <cstring>

#include "base/escaped_text.h"

namespace quib {

Status Status::FromErrno(int error) { return FileError(error, ErrnoText(error)); }

Status Status::In(const std::string& operation, const std::string& file,
                  const std::string& where) const {
  if (kind != StatusKind::kFileError) return *this;
  Status s = *this;
  s.message = "cannot " + operation + " " + QuotedName(file) + where + ": " + reason + " (error " +
              std::to_string(error) + ")";
  return s;
}

int ExitStatus(const Status& status) {
  switch (status.kind) {
    case StatusKind::kOk: return 0;
    case StatusKind::kRefusal:
    case StatusKind::kNotFound: return 1;
    case StatusKind::kDifferences: return 2;
    case StatusKind::kFileError: return status.error != 0 ? status.error : 1;  // never 0
  }
  return 1;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace quib
