/*
 * Turns a path into checked bytes in two stages: one function opens, locks, measures and reads a
 * regular file up to a size limit, and the campaign and executable readers then judge how many
 * bytes came back. The size rules take a plain number or a span of bytes, so data that did not
 * come from a file can pass through the same checks. Nothing is kept between calls: results leave
 * through pointers, and the returned Status says whether they may be used.
 */
#include "install/game_files.h"

#include <algorithm>
#include <memory>

#include "base/escaped_text.h"
#include "base/file_lock.h"
#include "install/patch_map.h"

namespace quib {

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
    return Status::Refusal(QuotedName(path) + " is not a regular file");
  }
  // Under a shared lock: a rewrite in place by another of our programs is never read part way.
  bool locked = false;
  if (Status s = LockForReading(fs, *file, path, &locked); !s.ok()) {
    (void)file->Close();
    return s;
  }
  std::uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return fail("get the size of", s);
  // Tested before the buffer is sized, so a huge file never becomes a huge allocation. The limit
  // itself passes: 16777216 bytes are read, 16777217 are refused.
  if (size > kLargestInput) {
    (void)file->Close();
    return Status::Refusal(QuotedName(path) + " is too large (" + std::to_string(size) +
                           " bytes) to be a campaign or a game executable");
  }
  // ReadFully fills the span it is given, so the vector must have its full length first. After a
  // failed read it keeps that length, so callers must go by the Status and not by whether data is
  // empty.
  data->assign(size, 0);
  if (Status s = ReadFully(*file, 0, *data); !s.ok()) return fail("read", s);
  if (Status s = file->Close(); !s.ok()) return s.In("close", path);
  return Status::Ok();
}

CampaignFit CampaignFitOf(std::uint64_t size) {
  if (size == kChallengeSetSize) return CampaignFit::kExact;
  // The exact size is settled above, so kLonger means a size the editor loads that is not 15105.
  return EditorLoadsSize(size) ? CampaignFit::kLonger : CampaignFit::kNone;
}

Status CampaignFromBytes(const std::string& shown, ConstBytes data, CampaignSize sizes,
                         ChallengeSet* set, std::string* note) {
  const CampaignFit fit = CampaignFitOf(data.size());
  if (fit == CampaignFit::kNone ||
      (fit == CampaignFit::kLonger && sizes == CampaignSize::kExact)) {
    return Status::Refusal(shown + " is not a challenge file: it holds " +
                           std::to_string(data.size()) + " bytes, not " +
                           std::to_string(kChallengeSetSize));
  }
  // The only place that writes *note. A kExact caller has already been refused for such a size,
  // which is why it may pass a null note.
  if (fit == CampaignFit::kLonger) {
    *note = shown + " holds " + std::to_string(data.size()) + " bytes: the " +
            std::to_string(data.size() - kChallengeSetSize) + " past its first " +
            std::to_string(kChallengeSetSize) + " are ignored, as quibtask ignores them";
  }
  // A refusal returns before this copy and leaves *set as it was.
  std::copy_n(data.begin(), kChallengeSetSize, set->bytes.begin());
  return Status::Ok();
}

Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set,
                         CampaignSize sizes, std::string* note) {
  std::vector<std::uint8_t> data;
  if (Status s = ReadWholeFile(fs, path, &data); !s.ok()) return s;
  return CampaignFromBytes(QuotedName(path), data, sizes, set, note);
}

std::string GameSizeFound(std::uint64_t size) {
  return "it holds " + std::to_string(size) + " bytes, not " +
         std::to_string(kGameExecutableSize);
}

Status CheckGameSize(const std::string& shown, std::uint64_t size) {
  if (size == kGameExecutableSize) return Status::Ok();
  return Status::Refusal(shown + " is not the game executable: " + GameSizeFound(size));
}

Status ReadGameExecutable(FileSystem& fs, const std::string& path,
                          std::vector<std::uint8_t>* exe) {
  if (Status s = ReadWholeFile(fs, path, exe); !s.ok()) return s;
  return CheckGameSize(QuotedName(path), exe->size());
}

}  // namespace quib
