#include "base/status.h"

#include <cstring>

#include "base/escaped_text.h"

namespace quib {

Status Status::FromErrno(int error) { return FileError(error, ErrnoText(error)); }

Status Status::In(const std::string& operation, const std::string& file,
                  const std::string& where) const {
  return Cannot(operation + " " + QuotedName(file) + where);
}

Status Status::Cannot(const std::string& what) const {
  if (kind != StatusKind::kFileError) return *this;
  // The line is rebuilt from reason, not from the old message, so a second Cannot or In replaces
  // the first one's words and drops appended text.
  Status s = *this;
  s.message = "cannot " + what + Because();
  return s;
}

std::string Status::Because() const { return ": " + reason + " " + Number(); }

std::string Status::Number() const { return "(error " + std::to_string(error) + ")"; }

std::string OldContentsNotPutBack(const Status& undo) {
  return "; its old contents could not be put back " + undo.Number();
}

int ExitStatus(const Status& status) {
  switch (status.kind) {
    case StatusKind::kOk: return 0;
    case StatusKind::kRefusal:
    case StatusKind::kNotFound:
    case StatusKind::kChanged: return 1;
    case StatusKind::kDifferences: return status.error != 0 ? status.error : 2;
    case StatusKind::kFileError: return status.error != 0 ? status.error : 1;  // never 0
  }
  return 1;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace quib
