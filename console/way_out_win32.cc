// The interrupts on Windows: the console's control handler (Ctrl+C, Ctrl+Break, closing the
// window, logoff, shutdown) and the crash filter, and the emergency copy made through the file
// layer. Windows runs a control handler on a thread of its own, not inside the interrupted
// code, so the copy uses the ordinary calls.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "base/escaped_text.h"
#include "base/file_system.h"
#include "base/replace_file.h"
#include "console/copy_name.h"
#include "console/way_out.h"

namespace quib {
namespace {

constexpr int kMaxCopies = 1000;  // FILE.save, FILE.save.1 .. FILE.save.999

// What a way out reads. g_watching says the campaign is watched and the fields below it are
// whole; it is set last and cleared first. g_lock keeps a way out and the main thread's calls
// from touching them at once; g_ending lets only the first way out act.
SRWLOCK g_lock = SRWLOCK_INIT;
volatile LONG g_watching = 0;
volatile LONG g_ending = 0;
volatile LONG g_taken = 0;
const std::uint8_t* g_campaign = nullptr;
std::size_t g_campaign_size = 0;
std::vector<std::uint8_t> g_as_loaded;
std::string g_file;
TerminalRestore g_restore = nullptr;

// The outcome of one emergency copy.
struct CopyOutcome {
  enum Kind { kNothingUnsaved, kKept, kKeptUnflushed, kNotKept } kind = kNothingUnsaved;
  std::string copy;            // the name of the copy, or of the one that failed
  const char* operation = "";  // what failed
  Status error;
};

bool Unsaved() {
  if (!g_watching || g_campaign == nullptr) return false;
  return !std::equal(g_campaign, g_campaign + g_campaign_size, g_as_loaded.begin(),
                     g_as_loaded.end());
}

std::string CopyName(int k) {
  std::string name = g_file + kCopySuffix;
  if (k > 0) name.append(".").append(std::to_string(k));
  return name;
}

// Writes the emergency copy when the campaign is unsaved: the first free name, created new
// (never through a link or over anything), with the file's write bits, flushed.
CopyOutcome WriteCopy() {
  CopyOutcome outcome;
  if (!Unsaved()) return outcome;
  outcome.kind = CopyOutcome::kNotKept;
  FileSystem& fs = RealFileSystem();
  FileInfo info;
  const unsigned mode = fs.Stat(g_file, &info).ok() ? info.mode : fs.NewFileMode();

  std::unique_ptr<File> copy;
  for (int k = 0; k < kMaxCopies && !copy; ++k) {
    outcome.copy = CopyName(k);
    const Status created = fs.CreateNew(outcome.copy, mode, &copy);
    if (created.ok()) break;
    if (!fs.Means(created.error, FileCondition::kExists)) {
      outcome.operation = "create";
      outcome.error = created;
      return outcome;
    }
  }
  if (!copy) {
    outcome.operation = "create";
    outcome.error = fs.ErrorOf(FileCondition::kExists);
    return outcome;
  }
  if (Status s = WriteFully(*copy, 0, std::span(g_campaign, g_campaign_size)); !s.ok()) {
    outcome.operation = "write";
    outcome.error = s;
    (void)copy->Close();
    (void)fs.Remove(outcome.copy);  // a part of the campaign would pass for the whole
    return outcome;
  }
  Status flushed = copy->Sync();
  if (Status closed = copy->Close(); flushed.ok() && !closed.ok()) flushed = closed;
  outcome.kind = flushed.ok() ? CopyOutcome::kKept : CopyOutcome::kKeptUnflushed;
  outcome.error = flushed;
  return outcome;
}

// ": REASON (error N)", as every file-error line ends.
std::string ErrorTail(const Status& error) {
  return ": " + error.reason + " (error " + std::to_string(error.error) + ")";
}

// The outcome's line without the program's name; empty for nothing unsaved.
std::string DescribeCopy(const CopyOutcome& outcome) {
  std::string shown(1, '\'');
  shown.append(EscapedName(outcome.copy)).append(1, '\'');
  switch (outcome.kind) {
    case CopyOutcome::kNothingUnsaved: return "";
    case CopyOutcome::kKept: return "the unsaved edits are in " + shown;
    case CopyOutcome::kKeptUnflushed:
      return "the unsaved edits are in " + shown + ", but it could not be flushed to disk" +
             ErrorTail(outcome.error);
    case CopyOutcome::kNotKept:
      return std::string("the unsaved edits could not be kept: cannot ") + outcome.operation +
             " " + shown + ErrorTail(outcome.error);
  }
  return "";
}

void SayOnStandardError(const std::string& line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == INVALID_HANDLE_VALUE || error == nullptr) return;
  const std::string whole = "quibtask: " + line + "\n";
  DWORD written = 0;
  WriteFile(error, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}

// Every way out: the temporary of a save under way removed, the edits kept, the console given
// back, then the line. Only the first way out does it; true for that one.
bool KeepEditsAndRestore() {
  if (InterlockedExchange(&g_ending, 1) != 0) return false;
  AcquireSRWLockExclusive(&g_lock);
  RemovePendingTemporary();  // first: on a full disk its room may be what the copy needs
  const CopyOutcome outcome = WriteCopy();
  InterlockedExchange(&g_watching, 0);
  ReleaseSRWLockExclusive(&g_lock);
  if (g_restore != nullptr) g_restore();
  if (const std::string line = DescribeCopy(outcome); !line.empty()) SayOnStandardError(line);
  return true;
}

// Ctrl+C and Ctrl+Break end the program without saving, as SIGINT does on POSIX, with the
// status Windows gives a program Ctrl+C ended (cmd shows -1073741510); closing the window,
// logoff and shutdown leave the end to the system's handler. A second event while the first
// is handled waits for the end the first brings.
BOOL WINAPI OnControl(DWORD event) {
  if (!KeepEditsAndRestore()) {
    Sleep(INFINITE);
    return TRUE;
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  (void)exception;
  KeepEditsAndRestore();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Windows holds no event until a key wait: a control event comes on its own thread, and the
// lock lets it read the campaign only between the main thread's calls here.
void TakeInterrupts() {
  if (InterlockedExchange(&g_taken, 1) != 0) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

void ReleaseInterrupts() {}

void KeepEditsOnInterrupt(const std::string& file, std::span<const std::uint8_t> campaign) {
  AcquireSRWLockExclusive(&g_lock);
  InterlockedExchange(&g_watching, 0);
  g_as_loaded.assign(campaign.begin(), campaign.end());
  g_campaign = campaign.data();
  g_campaign_size = campaign.size();
  g_file = file;
  InterlockedExchange(&g_watching, 1);
  ReleaseSRWLockExclusive(&g_lock);
}

void DropEditsOnInterrupt() {
  AcquireSRWLockExclusive(&g_lock);
  InterlockedExchange(&g_watching, 0);
  ReleaseSRWLockExclusive(&g_lock);
}

std::string KeepEditsNow() {
  AcquireSRWLockExclusive(&g_lock);
  const CopyOutcome outcome = WriteCopy();
  InterlockedExchange(&g_watching, 0);
  ReleaseSRWLockExclusive(&g_lock);
  return DescribeCopy(outcome);
}

void SetTerminalRestore(TerminalRestore restore) { g_restore = restore; }

// Names compared as Windows compares them, without regard to case; the newest is the one
// written last (a tie: the higher number).
EmergencyCopies FindEmergencyCopies(const std::string& file) {
  EmergencyCopies copies;
  FileSystem& fs = RealFileSystem();
  const std::string folder = DirectoryOf(file);
  const std::size_t cut = file.find_last_of("/\\:");
  const std::string base = (cut == std::string::npos ? file : file.substr(cut + 1)) + kCopySuffix;
  std::vector<std::string> names;
  if (!fs.ListDirectory(folder, &names).ok()) return copies;
  std::int64_t newest_time = 0;
  long newest_number = -1;
  for (const std::string& name : names) {
    if (!StartsWithIgnoringAsciiCase(name, base)) continue;
    const std::string tail = name.substr(base.size());
    const long number = CopyNumber(tail);
    if (number < 0) continue;
    FileInfo info;
    if (!fs.LinkStat(JoinPath(folder, name), &info).ok() || !info.is_regular) continue;
    ++copies.count;
    const bool newer = info.modified_ns != newest_time ? info.modified_ns > newest_time
                                                       : number > newest_number;
    if (copies.newest.empty() || newer) {
      copies.newest = file + kCopySuffix + tail;
      newest_time = info.modified_ns;
      newest_number = number;
    }
  }
  return copies;
}

}  // namespace quib
