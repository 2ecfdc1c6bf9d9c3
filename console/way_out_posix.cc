// The interrupts on POSIX: signal handlers, the held-signal mask with its key wait, and the
// emergency copy written with async-signal-safe calls only.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/escaped_text.h"
#include "base/file_system.h"
#include "base/replace_file.h"
#include "console/copy_name.h"
#include "console/key_wait.h"
#include "console/way_out.h"

namespace quib {
namespace {

// Sent from outside: held until a key wait. SIGRTMIN..SIGRTMAX are added at run time.
constexpr int kHeldSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
    SIGVTALRM, SIGPROF, SIGPIPE, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Raised by the program's own faults (or sent): acting where they happen.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constexpr int kMaxCopies = 1000;  // FILE.save, FILE.save.1 .. FILE.save.999
constexpr int kMaxErrno = 160;

// Everything a way out reads, prepared in normal context. g_watching says the campaign is
// watched and the fields below it are whole; it is set last and cleared first.
volatile std::sig_atomic_t g_watching = 0;
const std::uint8_t* g_campaign = nullptr;
std::size_t g_campaign_size = 0;
std::vector<std::uint8_t> g_as_loaded;  // never resized while watched
char g_file[4096];                       // the file as named, for its permission bits
char g_copy_name[sizeof g_file + sizeof kCopySuffix + 8];
std::size_t g_copy_base_length = 0;  // the length of FILE.save in g_copy_name
// The names as lines show them (control bytes and bytes that are no UTF-8 escaped), made in
// normal context: FILE, and FILE.save before a copy's number.
char g_shown_file[sizeof g_file * 4];
char g_shown_copy[sizeof g_shown_file + sizeof kCopySuffix];
bool g_name_fits = false;
unsigned g_new_file_mode = 0644;
char g_reasons[kMaxErrno + 1][64];  // the system's text of each error number

TerminalRestore g_restore = nullptr;
volatile std::sig_atomic_t g_taken = 0;
volatile std::sig_atomic_t g_ending = 0;
volatile std::sig_atomic_t g_resized = 0;
sigset_t g_held;       // the held signals and SIGWINCH
sigset_t g_wait_mask;  // the mask during a key wait: the one the process started with

// --- async-signal-safe pieces ---------------------------------------------------------------

// A line built in a fixed buffer, always ending in a NUL.
struct Line {
  char text[sizeof g_shown_copy * 2 + 256] = {};
  std::size_t length = 0;

  void Add(const char* s) {
    while (*s != '\0' && length + 1 < sizeof text) text[length++] = *s++;
    text[length] = '\0';
  }
  void AddNumber(unsigned long n) {
    char digits[24] = {};
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    char reversed[24] = {};
    for (int i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    Add(reversed);
  }
  // ": REASON (error N)"
  void AddError(int error) {
    Add(": ");
    if (error > 0 && error <= kMaxErrno && g_reasons[error][0] != '\0') {
      Add(g_reasons[error]);
    } else {
      Add("error");
    }
    Add(" (error ");
    AddNumber(static_cast<unsigned long>(error));
    Add(")");
  }
};

// The outcome of one emergency copy.
struct CopyOutcome {
  enum Kind { kNothingUnsaved, kKept, kKeptUnflushed, kNotKept } kind = kNothingUnsaved;
  const char* operation = "";  // what failed
  int error = 0;
};

bool Unsaved() {
  if (!g_watching || g_campaign == nullptr) return false;
  for (std::size_t i = 0; i < g_campaign_size; ++i) {
    if (g_campaign[i] != g_as_loaded[i]) return true;
  }
  return false;
}

// Sets g_copy_name to the name of copy number k (0: FILE.save).
void NameCopy(int k) {
  std::size_t at = g_copy_base_length;
  if (k > 0) {
    char digits[8];
    int count = 0;
    for (int n = k; n != 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    g_copy_name[at++] = '.';
    while (count > 0) g_copy_name[at++] = digits[--count];
  }
  g_copy_name[at] = '\0';
}

// Writes the emergency copy when the campaign is unsaved; g_copy_name then names it (or the
// name that failed).
CopyOutcome WriteCopy() {
  CopyOutcome outcome;
  if (!Unsaved()) return outcome;
  outcome.kind = CopyOutcome::kNotKept;
  if (!g_name_fits) {
    outcome.operation = "name a copy of";
    outcome.error = ENAMETOOLONG;
    return outcome;
  }
  struct stat st;
  const unsigned mode =
      ::stat(g_file, &st) == 0 ? static_cast<unsigned>(st.st_mode) & 0777u : g_new_file_mode;

  int fd = -1;
  for (int k = 0; k < kMaxCopies && fd < 0; ++k) {
    NameCopy(k);
    do {
      fd = ::open(g_copy_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) {
      outcome.operation = "create";
      outcome.error = errno;
      return outcome;
    }
  }
  if (fd < 0) {
    outcome.operation = "create";
    outcome.error = EEXIST;
    return outcome;
  }
  (void)::fchmod(fd, static_cast<mode_t>(mode));  // the file's bits, whatever the umask

  std::size_t done = 0;
  while (done < g_campaign_size) {
    const ssize_t n = ::write(fd, g_campaign + done, g_campaign_size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outcome.operation = "write";
      outcome.error = n < 0 ? errno : kErrorShortWrite;
      ::close(fd);
      ::unlink(g_copy_name);  // a part of the campaign would pass for the whole
      return outcome;
    }
    done += static_cast<std::size_t>(n);
  }
  int flushed = ::fsync(fd);
  if (flushed != 0) outcome.error = errno;
  if (::close(fd) != 0 && flushed == 0) {
    flushed = -1;
    outcome.error = errno;
  }
  outcome.kind = flushed == 0 ? CopyOutcome::kKept : CopyOutcome::kKeptUnflushed;
  return outcome;
}

// The outcome's line without the program's name; empty for nothing unsaved.
void DescribeCopy(const CopyOutcome& outcome, Line* line) {
  switch (outcome.kind) {
    case CopyOutcome::kNothingUnsaved: return;
    case CopyOutcome::kKept:
      line->Add("the unsaved edits are in '");
      line->Add(g_shown_copy);
      line->Add(g_copy_name + g_copy_base_length);  // the copy's number, if any
      line->Add("'");
      return;
    case CopyOutcome::kKeptUnflushed:
      line->Add("the unsaved edits are in '");
      line->Add(g_shown_copy);
      line->Add(g_copy_name + g_copy_base_length);
      line->Add("', but it could not be flushed to disk");
      line->AddError(outcome.error);
      return;
    case CopyOutcome::kNotKept:
      line->Add("the unsaved edits could not be kept: cannot ");
      line->Add(outcome.operation);
      line->Add(" '");
      if (g_name_fits) {
        line->Add(g_shown_copy);
        line->Add(g_copy_name + g_copy_base_length);
      } else {
        line->Add(g_shown_file);
      }
      line->Add("'");
      line->AddError(outcome.error);
      return;
  }
}

// Ends the process as signal_number does by default: it is raised again with the default
// action and let through (it is blocked while its handler runs).
[[noreturn]] void EndBy(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal_number);  // not reached: every signal handled here ends the process
}

// The handler of every signal that ends the process. Every handled signal is blocked while it
// runs, so a second one waits and never starts a second copy; a fault inside it ends the
// process at once (a blocked fault is not delivered to a handler).
void OnEndingSignal(int signal_number) {
  if (!g_ending) {
    g_ending = 1;
    RemovePendingTemporary();  // first: on a full disk its room may be what the copy needs
    const CopyOutcome outcome = WriteCopy();
    g_watching = 0;
    if (g_restore != nullptr) g_restore();
    Line line;
    DescribeCopy(outcome, &line);
    if (line.length > 0) {
      Line whole;
      whole.Add("quibtask: ");
      whole.Add(line.text);
      whole.Add("\n");
      WriteAllSignalSafe(STDERR_FILENO, whole.text, whole.length);
    }
  }
  EndBy(signal_number);
}

void OnResize(int) { g_resized = 1; }

// The texts and modes a way out uses, read while no handler can run yet.
void PrepareForWaysOut() {
  for (int e = 1; e <= kMaxErrno; ++e) {
    std::strncpy(g_reasons[e], std::strerror(e), sizeof g_reasons[e] - 1);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  g_new_file_mode = 0666u & ~static_cast<unsigned>(mask);
}

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int s : kHeldSignals) each(s, true);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s, true);
  for (int s : kFaultSignals) each(s, false);
}

}  // namespace

// --- normal context -------------------------------------------------------------------------

void TakeInterrupts() {
  if (g_taken) return;
  PrepareForWaysOut();

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  sigset_t all;
  sigemptyset(&all);
  sigemptyset(&g_held);
  sigaddset(&g_held, SIGWINCH);
  sigaddset(&all, SIGWINCH);
  ForEachEndingSignal([&](int s, bool held) {
    sigaddset(&all, s);
    if (held) sigaddset(&g_held, s);
  });
  struct sigaction ending {};
  ending.sa_handler = OnEndingSignal;
  ending.sa_mask = all;
  ForEachEndingSignal([&](int s, bool) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    ::sigaction(s, &ending, nullptr);
  });
  // Installed before the terminal is taken: ncurses then leaves SIGWINCH to us.
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  resize.sa_mask = all;
  ::sigaction(SIGWINCH, &resize, nullptr);

  ::sigprocmask(SIG_BLOCK, &g_held, &g_wait_mask);
  g_taken = 1;
}

void ReleaseInterrupts() {
  if (!g_taken) return;
  ::sigprocmask(SIG_SETMASK, &g_wait_mask, nullptr);
}

void WriteAllSignalSafe(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  int stalls = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 20) {
      struct pollfd p = {fd, POLLOUT, 0};
      (void)::poll(&p, 1, 50);  // a terminal set to non-blocking: wait for room
      continue;
    }
    return;
  }
}

void KeepEditsOnInterrupt(const std::string& file, std::span<const std::uint8_t> campaign) {
  g_watching = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_as_loaded.assign(campaign.begin(), campaign.end());
  g_campaign = campaign.data();
  g_campaign_size = campaign.size();
  g_name_fits = file.size() < sizeof g_file;
  const std::size_t kept = std::min(file.size(), sizeof g_file - 1);
  std::memcpy(g_file, file.data(), kept);
  g_file[kept] = '\0';
  if (g_name_fits) {
    std::memcpy(g_copy_name, g_file, kept);
    std::memcpy(g_copy_name + kept, kCopySuffix, sizeof kCopySuffix);
    g_copy_base_length = kept + sizeof kCopySuffix - 1;
  }
  const std::string shown = EscapedName(std::string_view(g_file, kept));
  const std::size_t shown_kept = std::min(shown.size(), sizeof g_shown_file - 1);
  std::memcpy(g_shown_file, shown.data(), shown_kept);
  g_shown_file[shown_kept] = '\0';
  std::memcpy(g_shown_copy, g_shown_file, shown_kept);
  std::memcpy(g_shown_copy + shown_kept, kCopySuffix, sizeof kCopySuffix);
  if (!g_taken) PrepareForWaysOut();  // for KeepEditsNow without the signals taken
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_watching = 1;
}

void DropEditsOnInterrupt() { g_watching = 0; }

std::string KeepEditsNow() {
  const CopyOutcome outcome = WriteCopy();
  g_watching = 0;
  Line line;
  DescribeCopy(outcome, &line);
  return std::string(line.text, line.length);
}

void SetTerminalRestore(TerminalRestore restore) { g_restore = restore; }

KeyWait WaitForKeyInput(int fd, int timeout_ms) {
  struct timespec deadline {};
  if (timeout_ms >= 0) {
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  for (;;) {
    if (g_resized) {
      g_resized = 0;
      return KeyWait::kResized;
    }
    struct timespec left {};
    struct timespec* limit = nullptr;
    if (timeout_ms >= 0) {
      struct timespec now {};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      long long ns = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL +
                     (deadline.tv_nsec - now.tv_nsec);
      ns = std::max(ns, 0LL);
      left.tv_sec = static_cast<time_t>(ns / 1000000000LL);
      left.tv_nsec = static_cast<long>(ns % 1000000000LL);
      limit = &left;
    }
    struct pollfd p = {fd, POLLIN, 0};
    const int ready = ::ppoll(&p, 1, limit, g_taken ? &g_wait_mask : nullptr);
    if (ready > 0) return KeyWait::kReady;
    if (ready == 0) return KeyWait::kTimedOut;
    if (errno != EINTR) return KeyWait::kReady;  // the read reports it
  }
}

void AcceptHeldSignals() {
  if (!g_taken) return;
  sigset_t held;
  ::sigprocmask(SIG_SETMASK, &g_wait_mask, &held);
  ::sigprocmask(SIG_SETMASK, &held, nullptr);
}

EmergencyCopies FindEmergencyCopies(const std::string& file) {
  EmergencyCopies copies;
  const std::string folder = DirectoryOf(file);
  const std::size_t slash = file.rfind('/');
  const std::string base = (slash == std::string::npos ? file : file.substr(slash + 1)) +
                           kCopySuffix;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return copies;
  struct timespec newest_time {};
  long newest_number = -1;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.compare(0, base.size(), base) != 0) continue;
    const std::string tail = name.substr(base.size());
    const long number = CopyNumber(tail);
    if (number < 0) continue;
    struct stat st;
    if (::lstat(JoinPath(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    ++copies.count;
    const bool newer = st.st_mtim.tv_sec != newest_time.tv_sec
                           ? st.st_mtim.tv_sec > newest_time.tv_sec
                       : st.st_mtim.tv_nsec != newest_time.tv_nsec
                           ? st.st_mtim.tv_nsec > newest_time.tv_nsec
                           : number > newest_number;
    if (copies.newest.empty() || newer) {
      copies.newest = file + kCopySuffix + tail;
      newest_time = st.st_mtim;
      newest_number = number;
    }
  }
  ::closedir(listing);
  return copies;
}

}  // namespace quib
