#include "editor/save_file.h"

#include <memory>

namespace quib {

Status SaveChallengeFile(FileSystem& fs, const std::string& path, const ChallengeSet& set) {
  auto fail = [&](const char* what, const Status& s) {
    return Status::Error(s.code, "cannot " + std::string(what) + " '" + path + "': " +
                                     s.message + " (error " + std::to_string(s.code) + ")");
  };
  std::unique_ptr<File> file;
  std::string temporary;
  if (Status s = fs.CreateTemporary(path, 0644, &temporary, &file); !s.ok()) {
    return fail("create a file beside", s);
  }
  std::size_t put = 0;
  Status s = file->WriteAt(0, set.bytes, &put);
  if (s.ok() && put != set.bytes.size()) s = Status::Error(kErrorShortWrite, "short write");
  if (s.ok()) s = file->Sync();
  const Status closed = file->Close();
  if (s.ok()) s = closed;
  if (s.ok()) s = fs.Rename(temporary, path);
  if (!s.ok()) {
    fs.Remove(temporary);
    return fail("write", s);
  }
  return Status::Ok();
}

}  // namespace quib
