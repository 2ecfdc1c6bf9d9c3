/*
 * Keeps the unsaved edits of one watched campaign in a new file beside it, and finds such files
 * again at a later start. WatchForKeptEdits copies the loaded bytes and prepares names and texts
 * in g_watched; the keeping functions later compare the live bytes with that copy, write a file
 * when they differ, and turn the outcome into one line of text. The entry points that use
 * g_watched hold a WatchLock while they do, and its watching flag decides whether there is
 * anything to keep. The look for earlier kept edits and the clean-up work from the file's name
 * alone and need no watch.
 */
#include "editor/kept_edits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ascii_case.h"
#include "base/escaped_text.h"
#include "base/file_lock.h"
#include "base/folder_separator.h"
#include "challenge/challenge_set.h"
#include "editor/kept_edits_writer.h"

namespace quib {

// The one campaign under watch. WatchForKeptEdits replaces all of it, so a second call ends the
// watch on the first campaign.
WatchedCampaign g_watched;

namespace {

// A line built in a caller's fixed buffer, always NUL-ended, cut to fit.
class Line {
 public:
  Line(char* text, std::size_t size) : text_(text), size_(size) {
    if (size_ > 0) text_[0] = '\0';
  }
  // The test length_ + 1 < size_ saves the last byte for the NUL: a buffer of 8 takes at most 7
  // characters. With a size of 0 nothing is written.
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
    // Digits come out lowest first, so they are turned round below. The body runs once even for 0,
    // which gives "0" and not an empty text.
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
// For 12 the digits are stored as '2', '1' and read back from the end, giving ".12". The largest
// int has 10 digits, so with the dot and the NUL it takes 12 of the 16 bytes.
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

// size must be at least 1, as size - 1 would wrap for 0.
void CopyCut(const std::string& text, char* out, std::size_t size) {
  const std::size_t kept = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), kept);
  out[kept] = '\0';
}

}  // namespace

// Where the last entry of a name starts (after its last separator).
std::size_t EntryStart(const std::string& file) {
  // Where backslash separates folders, a colon ends the folder part too, so the entry of
  // "C:camp.chl" starts at 2.
  const std::size_t cut = file.find_last_of(BackslashSeparatesFolders() ? "/\\:" : "/");
  return cut == std::string::npos ? 0 : cut + 1;
}

std::string KeptEditsStem(const std::string& file) {
  const std::size_t start = EntryStart(file);
  const std::string_view entry = std::string_view(file).substr(start);
  // 5 bytes of suffix and 4 of number make 9. The longest tail is counted whatever number is
  // wanted, so that all the kept edits of a file share one stem.
  constexpr std::size_t kLongestTail = sizeof kKeptEditsSuffix - 1 + 4;  // ".save" ".999"
  if (entry.size() + kLongestTail <= kMostEntryBytes) return file + kKeptEditsSuffix;
  // 255 - 9 - 1 leaves 245 bytes. entry[head] is the first byte cut off: if it continues a
  // character, that character began earlier and must go whole. With 244 plain bytes and then a
  // two-byte character, entry[245] is a continuation byte, so head steps back to 244 and stops at
  // the lead byte.
  std::size_t head = kMostEntryBytes - kLongestTail - (sizeof kKeptEditsCutMark - 1);
  // Back to the start of a character: a UTF-8 continuation byte is 10xxxxxx.
  while (head > 0 && (static_cast<unsigned char>(entry[head]) & 0xC0) == 0x80) --head;
  return file.substr(0, start + head) + kKeptEditsCutMark + kKeptEditsSuffix;
}

std::string KeptEditsName(const std::string& file, int number) {
  char tail[kTailSize];
  NumberTail(number, tail);
  return KeptEditsStem(file) + tail;
}

int KeptEditsNumber(std::string_view tail) {
  if (tail.empty()) return 0;
  // At most three digits keeps the number within 999, so the sum below can't overflow. Refusing a
  // leading zero leaves each number one spelling: ".0" and ".01" both give -1.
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
  const std::string folder = FolderOf(file);
  const std::string stem = KeptEditsStem(file);
  // The stem keeps the folder part of file unchanged, so the same start cuts it off here and
  // leaves what a listed name has to begin with.
  const std::string base = stem.substr(EntryStart(file));
  std::vector<std::string> names;
  // A folder that can't be listed gives the same answer as one with no kept edits.
  if (!fs.ListFolder(folder, &names).ok()) return found;
  const bool ignore_case = fs.NamesIgnoreAsciiCase();
  std::int64_t newest_time = 0;
  int newest_number = -1;
  for (const std::string& name : names) {
    if (ignore_case ? !StartsWithIgnoringAsciiCase(name, base) : !name.starts_with(base)) {
      continue;
    }
    // Ignoring ASCII case doesn't change a name's length, so the tail starts at base.size()
    // however the name is written.
    const std::string tail = name.substr(base.size());
    const int number = KeptEditsNumber(tail);
    if (number < 0) continue;
    FileInfo info;
    if (!fs.LinkStat(JoinPath(folder, name), &info).ok() || !info.is_regular ||
        !EditorLoadsSize(info.size)) {
      continue;
    }
    ++found.count;
    // The time decides and the number only breaks a tie: ".save.2" beats ".save.5" if it was
    // changed later, and loses to it if both have the same time.
    const bool newer = info.modified_ns != newest_time ? info.modified_ns > newest_time
                                                       : number > newest_number;
    // The first match is taken whatever its time, so a file dated at or before the zero in
    // newest_time is still found.
    if (found.newest.empty() || newer) {
      found.newest = stem + tail;
      newest_time = info.modified_ns;
      newest_number = number;
    }
  }
  return found;
}


// The prefix holds no part of the file's name, so the temporaries of other campaigns in the same
// folder are looked at as well.
void RemoveAbandonedKeptEditsTemporaries(FileSystem& fs, const std::string& file) {
  RemoveAbandonedTemporaries(fs, FolderOf(file), kKeptEditsTemporaryPrefix);
}

// The same seed gives the same tail, so the caller must change the seed to get another name.
void TemporaryTail(std::uint64_t seed, char* out) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;  // spread the seed
  x ^= x >> 29;
  out[0] = '.';
  for (std::size_t i = 1; i + 1 < kTemporaryTailSize; ++i) {
    // The remainder picks one of 62 characters, 10 giving 'a' for example, and the division moves
    // on to the next.
    out[i] = kDigits[x % 62];
    x /= 62;
  }
  out[kTemporaryTailSize - 1] = '\0';
}

void SetReason(KeptEditsOutcome* outcome, const char* text) {
  std::size_t at = 0;
  while (text[at] != '\0' && at + 1 < sizeof outcome->reason) {
    outcome->reason[at] = text[at];
    ++at;
  }
  outcome->reason[at] = '\0';
}

// Bytes are compared with those last loaded or saved, so an edit changed back by hand counts as
// nothing unsaved. The file is read last, and only when the bytes differ while a save is under
// way; the caller chooses how it is read.
bool Unsaved(const WatchedCampaign& watched,
             bool (*file_holds_campaign)(const WatchedCampaign&)) {
  if (!watched.watching || watched.campaign == nullptr) return false;
  bool changed = false;
  for (std::size_t i = 0; i < watched.size && !changed; ++i) {
    changed = watched.campaign[i] != watched.as_loaded[i];
  }
  return changed && !(watched.saving && file_holds_campaign(watched));
}

namespace {

// The file read back through the layer: exactly the campaign's bytes.
bool FileHoldsCampaign(const WatchedCampaign& watched) {
  std::unique_ptr<File> file;
  // A file that can't be opened, measured or read counts as not holding the campaign, so in doubt
  // the edits are kept.
  if (!watched.fs->OpenForReading(watched.file, &file).ok()) return false;
  std::uint64_t size = 0;
  const bool same =
      file->Size(&size).ok() && size == watched.size &&
      ReadFully(*file, 0, std::span(watched.on_disk.data(), watched.size)).ok() &&
      std::equal(watched.campaign, watched.campaign + watched.size, watched.on_disk.begin());
  (void)file->Close();
  return same;
}

// Takes Lock on the temporary just made as CreateHeldTemporary does: true when it is held and
// name still leads to it (a next start's clean-up removes only a temporary it holds the lock
// of, and checks the name under it), or where the layer keeps no locks (nothing is then ever
// taken for abandoned); false when a remover holds it or has removed or replaced the name.
bool HeldUnderItsName(FileSystem& fs, File& file, const std::string& name) {
  // The lock comes before the look at the name. Checked first, the name could still be removed by
  // a clean-up between the check and the lock.
  const Status locked = file.Lock(false);
  if (!locked.ok()) return !fs.Means(locked.error, FileCondition::kLockHeld);
  FileInfo at_name;
  FileInfo open;
  // Device and inode together tell whether the name leads to the open file or to another one put
  // in its place.
  return fs.LinkStat(name, &at_name).ok() && at_name.is_regular && !at_name.is_link &&
         file.Info(&open).ok() && at_name.device == open.device && at_name.inode == open.inode;
}

}  // namespace

// Gives the name KeptEditsName gives, but from the prepared stem and without allocating. out needs
// room for the stem, the number's tail and the NUL.
std::size_t NameKeptEdits(const WatchedCampaign& watched, int number, char* out) {
  std::memcpy(out, watched.name, watched.name_length);
  NumberTail(number, out + watched.name_length);
  return std::strlen(out);
}

KeptEditsOutcome WriteKeptEdits(const WatchedCampaign& watched) {
  KeptEditsOutcome outcome;
  if (!Unsaved(watched, FileHoldsCampaign)) return outcome;
  FileSystem& fs = *watched.fs;
  // Set before anything is tried, so each early return through failed() reports edits that were
  // not kept; only the end of the function changes it.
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
  // The mask keeps the read, write and execute bits and drops others such as set-user-ID.
  const unsigned mode =
      (fs.Stat(watched.file, &info).ok() ? info.mode : fs.NewFileMode()) & 0777u;

  // The temporary, held locked under its name as CreateHeldTemporary holds its own, so that
  // no next start takes it for abandoned, whichever comes first.
  static std::atomic<std::uint64_t> attempts{0};
  const std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::unique_ptr<File> kept;
  std::string temporary;
  Status created = fs.ErrorOf(FileCondition::kExists);
  for (int attempt = 0; attempt < kTemporaryAttempts && !kept; ++attempt) {
    char tail[kTemporaryTailSize];
    // attempts goes up with each try and lasts between calls, so two tries at the same clock
    // reading still get different seeds.
    TemporaryTail(seed + attempts++, tail);
    temporary = std::string(watched.temporary, watched.temporary_length) + tail;
    created = fs.CreateNew(temporary, mode, &kept);
    // Only a taken name is worth another try. Other errors, such as a folder that may not be
    // written, would meet the next name too.
    if (!created.ok() && !fs.Means(created.error, FileCondition::kExists)) break;
    if (kept && !HeldUnderItsName(fs, *kept, temporary)) {
      (void)kept->Close();  // a remover has the name, or has removed it: another one is made
      kept.reset();
      created = fs.ErrorOf(FileCondition::kExists);
    }
  }
  if (!kept) return failed("create", created);
  (void)kept->ChangeMode(mode);  // the file's bits, whatever the umask
  auto give_up = [&](const char* operation, const Status& error) {
    (void)kept->Close();
    (void)fs.Remove(temporary);  // a part of the campaign would pass for the whole
    return failed(operation, error);
  };

  if (Status s = WriteFully(*kept, 0, std::span(watched.campaign, watched.size)); !s.ok()) {
    return give_up("write", s);
  }
  // A failed flush doesn't stop the work: the whole campaign has been written, so it still gets
  // its name. flushed holds the first failure of the three steps that flush and close, for the
  // line to tell.
  Status flushed = kept->Sync();
  // The first free name, taken without ever replacing what has it.
  Status named = fs.ErrorOf(FileCondition::kExists);
  // If all the names from 0 to 999 are taken, the loop ends with the error still set and
  // outcome.number at 999, so the line names the last one tried.
  for (int number = 0; number < kMostKeptEdits; ++number) {
    outcome.number = number;
    named = fs.RenameNoReplace(temporary, KeptEditsName(watched.file, number));
    if (named.ok() || !fs.Means(named.error, FileCondition::kExists)) break;
  }
  if (!named.ok()) return give_up("create", named);
  if (Status s = fs.SyncFolder(watched.folder); flushed.ok() && !s.ok()) flushed = s;
  if (Status closed = kept->Close(); flushed.ok() && !closed.ok()) flushed = closed;
  if (flushed.ok()) {
    outcome.kind = KeptEditsOutcome::kKept;
    return outcome;
  }
  // Called only to record the error and its reason. The operation is empty because the line for
  // unflushed edits doesn't show one, and the kind is put right just after.
  failed("", flushed);
  outcome.kind = KeptEditsOutcome::kKeptUnflushed;
  return outcome;
}

// Returns the length without the NUL. When nothing was unsaved the text is empty and the length 0,
// which callers can take as nothing to print.
std::size_t DescribeKeptEdits(const WatchedCampaign& watched, const KeptEditsOutcome& outcome,
                              char* text, std::size_t size) {
  Line line(text, size);
  char tail[kTailSize] = {};
  NumberTail(outcome.number, tail);
  auto add_name = [&] {
    // Without a usable name for the copy, the line names the campaign file itself.
    if (outcome.number == KeptEditsOutcome::kNoName) {
      line.Add(watched.file_quote);
      line.Add(watched.shown_file);
      line.Add(watched.file_quote);
    } else {
      line.Add(watched.name_quote);
      line.Add(watched.shown_name);
      // The number goes inside the quotes: for number 2, a quoted camp.chl.save is shown as
      // 'camp.chl.save.2'.
      line.Add(tail);
      line.Add(watched.name_quote);
    }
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
  // Cleared before any other field changes, so a signal handler that breaks in halfway finds
  // nothing to keep and doesn't use half-filled names. The fences here and at the end stop the
  // compiler from moving the other stores past this flag.
  w.watching = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  w.fs = &fs;
  w.saving = 0;
  // This copy is what later edits are measured against; w.campaign below only points at the
  // caller's live bytes.
  w.as_loaded.assign(campaign.begin(), campaign.end());
  w.on_disk.assign(campaign.size() + 1, 0);
  w.campaign = campaign.data();
  w.size = campaign.size();
  w.name_fits = file.size() + WatchedCampaign::kSuffixRoom <= WatchedCampaign::kMostNameBytes;
  CopyCut(file, w.file, sizeof w.file);
  w.name_length = 0;
  w.removable.Forget();
  const std::string stem = KeptEditsStem(file);
  if (w.name_fits) {
    const std::string& name = stem;
    CopyCut(name, w.name, sizeof w.name);
    w.name_length = name.size();
    (void)w.removable.Prepare(name);
  }
  const std::string folder = FolderOf(file);
  const std::string temporary = JoinPath(folder, kKeptEditsTemporaryPrefix);
  w.removable_temporary.Forget();
  w.temporary_length = 0;
  // The strict comparison leaves a byte for the folder's NUL; kTemporaryTailSize already counts
  // the one after the temporary's tail.
  if (folder.size() < sizeof w.folder &&
      temporary.size() + kTemporaryTailSize <= WatchedCampaign::kMostNameBytes) {
    CopyCut(folder, w.folder, sizeof w.folder);
    CopyCut(temporary, w.temporary, sizeof w.temporary);
    w.temporary_length = temporary.size();
    (void)w.removable_temporary.Prepare(temporary);
  } else {
    // A cut path would lead somewhere else, so the writer is made to report a name that is too
    // long.
    w.name_fits = false;
  }
  const std::string shown = EscapedName(std::string_view(w.file));
  CopyCut(shown, w.shown_file, sizeof w.shown_file);
  CopyCut(EscapedName(std::string_view(stem)), w.shown_name, sizeof w.shown_name);
  CopyCut(std::string(NameQuote(std::string_view(w.file))), w.file_quote, sizeof w.file_quote);
  CopyCut(std::string(NameQuote(std::string_view(stem))), w.name_quote, sizeof w.name_quote);
  PrepareWayOutWriter();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Set last, once all that a way out reads is in place.
  w.watching = 1;
}

// Neither watching nor as_loaded changes here, so the edits still count as unsaved, and a later
// way out may write them again under the next free name.
KeptAside KeepEditsAside() {
  KeptAside aside;
  char line[sizeof g_watched.shown_name * 2 + 256];
  const WatchLock lock;
  const KeptEditsOutcome outcome = WriteKeptEdits(g_watched);
  aside.line.assign(line, DescribeKeptEdits(g_watched, outcome, line, sizeof line));
  // Unflushed edits have their name as well, so the caller is given it in both cases.
  if (outcome.kind == KeptEditsOutcome::kKept || outcome.kind == KeptEditsOutcome::kKeptUnflushed) {
    char name[sizeof g_watched.name];
    aside.name.assign(name, NameKeptEdits(g_watched, outcome.number, name));
  }
  return aside;
}

void StopWatchingForKeptEdits() {
  const WatchLock lock;
  g_watched.watching = 0;
}

void BeginKeptEditsSave() {
  const WatchLock lock;
  // From here Unsaved also reads the file before it calls changed bytes unsaved.
  g_watched.saving = 1;
}

void EndKeptEditsSave(bool saved) {
  const WatchLock lock;
  WatchedCampaign& w = g_watched;
  if (saved && w.watching && w.campaign != nullptr) {
    // The saved bytes are recorded before saving is cleared. In the other order, a way out between
    // the two steps would see a difference, skip the look at the file and keep edits already
    // saved.
    std::copy(w.campaign, w.campaign + w.size, w.as_loaded.begin());
    TellSaved(w);
  }
  w.saving = 0;
}

std::string KeepEditsNow() {
  KeptEditsOutcome outcome;
  char line[sizeof g_watched.shown_name * 2 + 256];
  std::size_t length = 0;
  {
    const WatchLock lock;
    outcome = WriteKeptEdits(g_watched);
    // Cleared whatever the outcome, so a second way out doesn't write another copy. The line can
    // still be built, as the names and texts stay in g_watched.
    g_watched.watching = 0;
    length = DescribeKeptEdits(g_watched, outcome, line, sizeof line);
  }
  return std::string(line, length);
}

std::size_t KeepEditsOnWayOut(char* line, std::size_t size) {
  const WatchLock lock;
  // Differs from KeepEditsNow in its writer, and in putting the line straight into the caller's
  // buffer, so no string is made.
  const KeptEditsOutcome outcome = WriteKeptEditsOnWayOut(g_watched);
  g_watched.watching = 0;
  return DescribeKeptEdits(g_watched, outcome, line, size);
}

}  // namespace quib
