/*
 * Turns a failed standard stream transfer into what the program reports: a worded line, a quiet
 * ending, or the failure unchanged.
 */
#include "base/process.h"

namespace quib {

Status StandardStreamFailure(const FileSystem& fs, const Status& failure, const std::string& what,
                             const std::string& tail) {
  if (!failure.is(StatusKind::kFileError)) return failure;
  if (fs.Means(failure.error, FileCondition::kBrokenPipe)) return failure.Quietly();
  Status s = failure.Cannot(what);
  s.Append(tail);
  return s;
}

}  // namespace quib
