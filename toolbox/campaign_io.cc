#include "toolbox/campaign_io.h"

#include "base/escaped_text.h"
#include "base/replace_file.h"

namespace quib {
namespace {

std::string Quoted(const std::string& path) { return QuotedName(path); }

}  // namespace

Status WriteWholeFile(FileSystem& fs, const std::string& path, ConstBytes data, bool replace,
                      std::span<const std::string> inputs) {
  FileIdentity identity;
  if (Status s = IdentifyFile(fs, path, &identity); !s.ok()) return s;
  if (identity.exists) {
    for (const std::string& input : inputs) {
      FileInfo info;
      if (fs.Stat(input, &info).ok() && info.device == identity.file.device &&
          info.inode == identity.file.inode) {
        return Status::Refusal(Quoted(path) + " is the same file as the input " +
                               Quoted(input) + "; nothing was written");
      }
    }
  }
  // A folder or a device is refused by the replace itself, --force or not.
  if (!replace && identity.exists && identity.file.is_regular) {
    return Status::Refusal(Quoted(path) + " exists; give --force to replace it");
  }
  return ReplaceFile(fs, path, &identity, data, "quibchl");
}

}  // namespace quib
