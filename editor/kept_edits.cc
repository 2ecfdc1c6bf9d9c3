#include "editor/kept_edits.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ascii_case.h"
#include "base/escaped_text.h"
#include "editor/kept_edits_writer.h"

namespace quib {

WatchedCampaign g_watched;

namespace {

// A line built in a caller's fixed buffer, always NUL-ended, cut to fit.
class Line {
 public:
  Line(char* text, std::size_t size) : text_(text), size_(size) {
    if (size_ > 0) text_[0] = '\0';
  }
  void Add(const char* s) {
    while (*s != '\0' && length_ + 1 < size_) text_[length_++] = *s++;
    if (size_ > 0) text_[length_] = '\0';
  }
  void AddNumber(long n) {
    if (n < 0) {
      Add("-");
      n = -n;
    }
    char digits[24] = {};
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    char in_order[24] = {};
    for (int i = 0; i < count; ++i) in_order[i] = digits[count - 1 - i];
    Add(in_order);
  }
  std::size_t length() const { return length_; }

 private:
  char* text_;
  std::size_t size_;
  std::size_t length_ = 0;
};

// ".N" for number N > 0, "" for 0 (or less); into out (at least kTailSize bytes).
constexpr std::size_t kTailSize = 16;
void NumberTail(int number, char* out) {
  std::size_t at = 0;
  if (number > 0) {
    char digits[12];
    int count = 0;
    for (unsigned n = static_cast<unsigned>(number); n != 0; n /= 10) {
      digits[count++] = static_cast<char>('0' + n % 10);
    }
    out[at++] = '.';
    while (count > 0) out[at++] = digits[--count];
  }
  out[at] = '\0';
}

void CopyCut(const std::string& text, char* out, std::size_t size) {
  const std::size_t kept = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), kept);
  out[kept] = '\0';
}

}  // namespace

std::string KeptEditsName(const std::string& file, int number) {
  char tail[kTailSize];
  NumberTail(number, tail);
  return file + kKeptEditsSuffix + tail;
}

int KeptEditsNumber(std::string_view tail) {
  if (tail.empty()) return 0;
  if (tail.size() < 2 || tail.size() > 4 || tail[0] != '.' || tail[1] == '0' ||
      !std::all_of(tail.begin() + 1, tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  int number = 0;
  for (char c : tail.substr(1)) number = number * 10 + (c - '0');
  return number;
}

FoundKeptEdits FindKeptEdits(FileSystem& fs, const std::string& file) {
  FoundKeptEdits found;
  const std::string folder = DirectoryOf(file);
  const std::size_t cut = file.find_last_of(BackslashSeparatesFolders() ? "/\\:" : "/");
  const std::string base =
      (cut == std::string::npos ? file : file.substr(cut + 1)) + kKeptEditsSuffix;
  std::vector<std::string> names;
  if (!fs.ListDirectory(folder, &names).ok()) return found;
  const bool ignore_case = fs.NamesIgnoreAsciiCase();
  std::int64_t newest_time = 0;
  int newest_number = -1;
  for (const std::string& name : names) {
    if (ignore_case ? !StartsWithIgnoringAsciiCase(name, base) : !name.starts_with(base)) {
      continue;
    }
    const std::string tail = name.substr(base.size());
    const int number = KeptEditsNumber(tail);
    if (number < 0) continue;
    FileInfo info;
    if (!fs.LinkStat(JoinPath(folder, name), &info).ok() || !info.is_regular) continue;
    ++found.count;
    const bool newer = info.modified_ns != newest_time ? info.modified_ns > newest_time
                                                       : number > newest_number;
    if (found.newest.empty() || newer) {
      found.newest = file + kKeptEditsSuffix + tail;
      newest_time = info.modified_ns;
      newest_number = number;
    }
  }
  return found;
}

void SetReason(KeptEditsOutcome* outcome, const char* text) {
  std::size_t at = 0;
  while (text[at] != '\0' && at + 1 < sizeof outcome->reason) {
    outcome->reason[at] = text[at];
    ++at;
  }
  outcome->reason[at] = '\0';
}

bool Unsaved(const WatchedCampaign& watched) {
  if (!watched.watching || watched.campaign == nullptr) return false;
  for (std::size_t i = 0; i < watched.size; ++i) {
    if (watched.campaign[i] != watched.as_loaded[i]) return true;
  }
  return false;
}

std::size_t NameKeptEdits(const WatchedCampaign& watched, int number, char* out) {
  std::memcpy(out, watched.name, watched.name_length);
  NumberTail(number, out + watched.name_length);
  return std::strlen(out);
}

KeptEditsOutcome WriteKeptEdits(const WatchedCampaign& watched) {
  KeptEditsOutcome outcome;
  if (!Unsaved(watched)) return outcome;
  FileSystem& fs = *watched.fs;
  outcome.kind = KeptEditsOutcome::kNotKept;
  auto failed = [&](const char* operation, const Status& error) {
    outcome.operation = operation;
    outcome.error = error.error;
    SetReason(&outcome, error.reason.c_str());
    return outcome;
  };
  if (!watched.name_fits) {
    outcome.number = KeptEditsOutcome::kNoName;
    return failed("name a copy of", fs.ErrorOf(FileCondition::kNameTooLong));
  }
  FileInfo info;
  const unsigned mode =
      (fs.Stat(watched.file, &info).ok() ? info.mode : fs.NewFileMode()) & 0777u;

  std::unique_ptr<File> kept;
  std::string name;
  for (int number = 0; number < kMostKeptEdits && !kept; ++number) {
    outcome.number = number;
    name = KeptEditsName(watched.file, number);
    const Status created = fs.CreateNew(name, mode, &kept);
    if (!created.ok() && !fs.Means(created.error, FileCondition::kExists)) {
      return failed("create", created);
    }
  }
  if (!kept) return failed("create", fs.ErrorOf(FileCondition::kExists));
  (void)kept->ChangeMode(mode);  // the file's bits, whatever the umask

  if (Status s = WriteFully(*kept, 0, std::span(watched.campaign, watched.size)); !s.ok()) {
    (void)kept->Close();
    (void)fs.Remove(name);  // a part of the campaign would pass for the whole
    return failed("write", s);
  }
  Status flushed = kept->Sync();
  if (Status closed = kept->Close(); flushed.ok() && !closed.ok()) flushed = closed;
  if (flushed.ok()) {
    outcome.kind = KeptEditsOutcome::kKept;
    return outcome;
  }
  failed("", flushed);
  outcome.kind = KeptEditsOutcome::kKeptUnflushed;
  return outcome;
}

std::size_t DescribeKeptEdits(const WatchedCampaign& watched, const KeptEditsOutcome& outcome,
                              char* text, std::size_t size) {
  Line line(text, size);
  char tail[kTailSize] = {};
  NumberTail(outcome.number, tail);
  auto add_name = [&] {
    line.Add("'");
    if (outcome.number == KeptEditsOutcome::kNoName) {
      line.Add(watched.shown_file);
    } else {
      line.Add(watched.shown_name);
      line.Add(tail);
    }
    line.Add("'");
  };
  auto add_error = [&] {  // ": REASON (error N)", as every file-error line ends
    line.Add(": ");
    line.Add(outcome.reason[0] != '\0' ? outcome.reason : "error");
    line.Add(" (error ");
    line.AddNumber(outcome.error);
    line.Add(")");
  };
  switch (outcome.kind) {
    case KeptEditsOutcome::kNothingUnsaved: break;
    case KeptEditsOutcome::kKept:
      line.Add("the unsaved edits are in ");
      add_name();
      break;
    case KeptEditsOutcome::kKeptUnflushed:
      line.Add("the unsaved edits are in ");
      add_name();
      line.Add(", but it could not be flushed to disk");
      add_error();
      break;
    case KeptEditsOutcome::kNotKept:
      line.Add("the unsaved edits could not be kept: cannot ");
      line.Add(outcome.operation);
      line.Add(" ");
      add_name();
      add_error();
      break;
  }
  return line.length();
}

void WatchForKeptEdits(FileSystem& fs, const std::string& file,
                       std::span<const std::uint8_t> campaign) {
  const WatchLock lock;
  WatchedCampaign& w = g_watched;
  w.watching = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  w.fs = &fs;
  w.as_loaded.assign(campaign.begin(), campaign.end());
  w.campaign = campaign.data();
  w.size = campaign.size();
  w.name_fits = file.size() + WatchedCampaign::kSuffixRoom <= WatchedCampaign::kMostNameBytes;
  CopyCut(file, w.file, sizeof w.file);
  w.name_length = 0;
  w.removable.Forget();
  if (w.name_fits) {
    const std::string name = file + kKeptEditsSuffix;
    CopyCut(name, w.name, sizeof w.name);
    w.name_length = name.size();
    (void)w.removable.Prepare(name);
  }
  const std::string shown = EscapedName(std::string_view(w.file));
  CopyCut(shown, w.shown_file, sizeof w.shown_file);
  CopyCut(std::string(w.shown_file) + kKeptEditsSuffix, w.shown_name, sizeof w.shown_name);
  PrepareWayOutWriter();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  w.watching = 1;
}

void StopWatchingForKeptEdits() {
  const WatchLock lock;
  g_watched.watching = 0;
}

std::string KeepEditsNow() {
  KeptEditsOutcome outcome;
  char line[sizeof g_watched.shown_name * 2 + 256];
  std::size_t length = 0;
  {
    const WatchLock lock;
    outcome = WriteKeptEdits(g_watched);
    g_watched.watching = 0;
    length = DescribeKeptEdits(g_watched, outcome, line, sizeof line);
  }
  return std::string(line, length);
}

std::size_t KeepEditsOnWayOut(char* line, std::size_t size) {
  const WatchLock lock;
  const KeptEditsOutcome outcome = WriteKeptEditsOnWayOut(g_watched);
  g_watched.watching = 0;
  return DescribeKeptEdits(g_watched, outcome, line, size);
}

}  // namespace quib
