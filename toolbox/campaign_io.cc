/*
 * Moves whole files between the file layer and memory, checking type and size on the way in and
 * the target's identity on the way out. The two readers for a specific kind of file load through
 * ReadWholeFile and then apply their own size rule; the challenge reader leaves that rule to
 * CampaignFromBytes, which works on bytes alone. An output argument counts only when the returned
 * Status is ok, since some are filled before the last check.
 */
#include "toolbox/campaign_io.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/escaped_text.h"
#include "base/file_lock.h"
#include "base/replace_file.h"
#include "install/patch_map.h"

namespace quib {
namespace {

std::string Quoted(const std::string& path) { return QuotedName(path); }

}  // namespace

Status ReadWholeFile(FileSystem& fs, const std::string& path, std::vector<std::uint8_t>* data) {
  std::unique_ptr<File> file;
  if (Status s = OpenExistingFile(fs, path, OpenMode::kReadOnly, &file); !s.ok()) return s;
  auto fail = [&](const char* operation, const Status& s) {
    (void)file->Close();  // the failure reported is the one above
    return s.In(operation, path);
  };
  // A FIFO or a device has no whole to read (its size says 0): it is named for what it is.
  if (FileInfo info; file->Info(&info).ok() && !info.is_regular) {
    (void)file->Close();
    return Status::Refusal(Quoted(path) + " is not a regular file");
  }
  // Under a shared lock: a rewrite in place by another of our programs is never read part way.
  bool locked = false;
  if (Status s = LockForReading(fs, *file, path, &locked); !s.ok()) {
    (void)file->Close();
    return s;
  }
  // The size is asked for under the lock, so it belongs to the same contents that are read below.
  std::uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return fail("get the size of", s);
  // Every file the toolbox reads is far smaller; a larger one is not read into memory.
  constexpr std::uint64_t kLargest = 16 << 20;
  // Exactly 16777216 bytes still pass; one more is refused before anything is allocated.
  if (size > kLargest) {
    (void)file->Close();
    return Status::Refusal(Quoted(path) + " is too large (" + std::to_string(size) +
                           " bytes) to be a campaign or a game executable");
  }
  // ReadFully fills the vector at the length it has, so it is sized first. The caller's old
  // contents are gone from here on, even if the read or the close then fails.
  data->assign(size, 0);
  if (Status s = ReadFully(*file, 0, *data); !s.ok()) return fail("read", s);
  if (Status s = file->Close(); !s.ok()) return s.In("close", path);
  return Status::Ok();
}

Status CampaignFromBytes(const std::string& shown, ConstBytes data, CampaignSize sizes,
                         ChallengeSet* set, std::string* note) {
  const bool taken = sizes == CampaignSize::kExact ? data.size() == kChallengeSetSize
                                                   : EditorLoadsSize(data.size());
  if (!taken) {
    return Status::Refusal(shown + " is not a challenge file: it holds " +
                           std::to_string(data.size()) + " bytes, not " +
                           std::to_string(kChallengeSetSize));
  }
  // Under kExact this branch cannot be reached, which is why note may be null there. A file of
  // 15200 bytes is reported with 95 ignored.
  if (data.size() != kChallengeSetSize) {
    *note = shown + " holds " + std::to_string(data.size()) + " bytes: the " +
            std::to_string(data.size() - kChallengeSetSize) + " past its first " +
            std::to_string(kChallengeSetSize) + " are ignored, as quibtask ignores them";
  }
  std::copy_n(data.begin(), kChallengeSetSize, set->bytes.begin());
  return Status::Ok();
}

Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set,
                         CampaignSize sizes, std::string* note) {
  std::vector<std::uint8_t> data;
  if (Status s = ReadWholeFile(fs, path, &data); !s.ok()) return s;
  return CampaignFromBytes(Quoted(path), data, sizes, set, note);
}

Status ReadGameExecutable(FileSystem& fs, const std::string& path,
                          std::vector<std::uint8_t>* exe) {
  if (Status s = ReadWholeFile(fs, path, exe); !s.ok()) return s;
  // By now exe holds the file's bytes, whatever their number, so a caller must go by the Status.
  if (exe->size() != kGameExecutableSize) {
    return Status::Refusal(Quoted(path) + " is not the game executable: it holds " +
                           std::to_string(exe->size()) + " bytes, not " +
                           std::to_string(kGameExecutableSize));
  }
  return Status::Ok();
}

Status WriteWholeFile(FileSystem& fs, const std::string& path, ConstBytes data, bool replace,
                      std::span<const std::string> inputs) {
  // Taken once, before the checks: the same identity decides them and is then handed to
  // ReplaceFile.
  FileIdentity identity;
  if (Status s = IdentifyFile(fs, path, &identity); !s.ok()) return s;
  if (identity.exists) {
    for (const std::string& input : inputs) {
      FileInfo info;
      // An inode number may repeat on another device, so both must match. An input that Stat fails
      // on is passed over.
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
