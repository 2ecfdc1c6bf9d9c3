// Inside the kept edits (only editor/kept_edits.cc and each system's editor/*_kept_edits.cc
// include this): the watched campaign, the outcome of one writing and its one formatter, and
// what each system's writer adds.
#ifndef QUIB_EDITOR_KEPT_EDITS_WRITER_H_
#define QUIB_EDITOR_KEPT_EDITS_WRITER_H_

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/file_system.h"

namespace quib {

// What follows the file's name in the kept edits' names (kept_edits.h, KeptEditsName).
inline constexpr char kKeptEditsSuffix[] = ".save";

// What one writing of the kept edits came to.
struct KeptEditsOutcome {
  enum Kind { kNothingUnsaved, kKept, kKeptUnflushed, kNotKept } kind = kNothingUnsaved;
  // The name written or tried last: KeptEditsName's number; kNoName when the file's name
  // leaves no room for one (the line then names the file).
  static constexpr int kNoName = -1;
  int number = 0;
  const char* operation = "";  // what failed: "create", "write", "name a copy of"
  int error = 0;               // the layer's number for the failure
  char reason[128] = {};       // its text; "" shows as "error"
};

// Copies text (cut to fit) as the outcome's reason; async-signal-safe.
void SetReason(KeptEditsOutcome* outcome, const char* text);

// Everything a writing reads, prepared in normal context. watching says the campaign is
// watched and the fields below it are whole; it is set last and cleared first.
struct WatchedCampaign {
  static constexpr std::size_t kMostNameBytes = RemovableName::kMostBytes;
  static constexpr std::size_t kSuffixRoom = sizeof kKeptEditsSuffix + 4;  // ".save.999"

  volatile std::sig_atomic_t watching = 0;
  volatile std::sig_atomic_t saving = 0;  // BeginKeptEditsSave .. EndKeptEditsSave
  FileSystem* fs = nullptr;
  const std::uint8_t* campaign = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t> as_loaded;  // never resized while watched
  // Room to read the file back (the campaign's size + 1), filled by a way out.
  mutable std::vector<std::uint8_t> on_disk;
  char file[kMostNameBytes + 1] = {};   // the file as named, for its permission bits
  bool name_fits = false;               // file's name leaves room for FILE.save.999
  char name[kMostNameBytes + kSuffixRoom] = {};  // FILE.save
  std::size_t name_length = 0;
  RemovableName removable;  // FILE.save, for a half-written file's removal
  // The names as lines show them (control bytes and bytes that are no UTF-8 escaped): FILE,
  // and FILE.save before a number.
  char shown_file[kMostNameBytes * 4 + 1] = {};
  char shown_name[sizeof shown_file + sizeof kKeptEditsSuffix] = {};
  // The mark on each side of each (NameQuote): a single quote on POSIX, a double one or none
  // on Windows; FILE.save's serves its numbered names too.
  char file_quote[2] = {};
  char name_quote[2] = {};
  // The temporary the kept edits are written under before they take their name: its folder
  // (flushed once the name is given) and the temporary's name up to its tail (TemporaryTail),
  // as the system's calls and RemovableName take them.
  char folder[kMostNameBytes + 1] = {};
  char temporary[kMostNameBytes + 1] = {};
  std::size_t temporary_length = 0;
  RemovableName removable_temporary;
};
extern WatchedCampaign g_watched;

// Whether the watched campaign differs from its bytes as loaded, and no save under way has
// already put it in the file (file_holds_campaign: this system's reading of the file into
// watched.on_disk, asked only while a save is under way); false when not watched.
bool Unsaved(const WatchedCampaign& watched, bool (*file_holds_campaign)(const WatchedCampaign&));

// Writes name number `number` of the watched campaign into out (at least sizeof name bytes):
// FILE.save or FILE.save.N, NUL-ended. Async-signal-safe; returns the length.
std::size_t NameKeptEdits(const WatchedCampaign& watched, int number, char* out);

// The tail of a kept-edits temporary's name, '.' and six letters and digits drawn from seed
// (each attempt its own seed), into out (at least kTemporaryTailSize bytes), NUL-ended.
// Async-signal-safe.
inline constexpr std::size_t kTemporaryTailSize = 8;
inline constexpr int kTemporaryAttempts = 100;  // names tried before a taken one is the failure
void TemporaryTail(std::uint64_t seed, char* out);

// The writing through watched.fs when the campaign is unsaved: under a held temporary,
// flushed, then given the first free name by a rename that never replaces.
KeptEditsOutcome WriteKeptEdits(const WatchedCampaign& watched);

// The outcome's line (see KeepEditsNow) into line, NUL-ended and cut to size; its length, 0
// for nothing unsaved. The one formatter: async-signal-safe, nothing allocated.
std::size_t DescribeKeptEdits(const WatchedCampaign& watched, const KeptEditsOutcome& outcome,
                              char* line, std::size_t size);

// --- Each system's part. ----------------------------------------------------------------------

// Prepares, in normal context, what this system's way-out writer needs (POSIX: the error
// texts, the new-file mode).
void PrepareWayOutWriter();
// The writing a way out makes (POSIX: in the signal handler, with the system's own
// async-signal-safe calls; Windows: WriteKeptEdits through the file layer).
KeptEditsOutcome WriteKeptEditsOnWayOut(const WatchedCampaign& watched);

// A save has just put the watched campaign in its file (the browser: tells its page, which
// cannot see a save land; elsewhere nothing).
void TellSaved(const WatchedCampaign& watched);

// Keeps a way out and the program's own calls from touching g_watched at once while alive
// (Windows: a lock, a way out running on a thread of its own; POSIX: nothing, the signals
// that reach a way out held outside key waits).
class WatchLock {
 public:
  WatchLock();
  ~WatchLock();
  WatchLock(const WatchLock&) = delete;
  WatchLock& operator=(const WatchLock&) = delete;
};

}  // namespace quib

#endif  // QUIB_EDITOR_KEPT_EDITS_WRITER_H_
