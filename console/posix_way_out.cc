// The way out on POSIX: the signal handlers, the held-signal mask with its key wait, and the
// end by the signal, all in async-signal-safe calls.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "console/posix_key_wait.h"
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

volatile std::sig_atomic_t g_taken = 0;
volatile std::sig_atomic_t g_ending = 0;
volatile std::sig_atomic_t g_resized = 0;
sigset_t g_held;       // the held signals and SIGWINCH
sigset_t g_wait_mask;  // the mask during a key wait: the one the process started with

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
// runs, so a second one waits and never starts a second way out; a fault inside it ends the
// process at once (a blocked fault is not delivered to a handler).
void OnEndingSignal(int signal_number) {
  if (!g_ending) {
    g_ending = 1;
    TakeTheWayOutSteps([](const char* line, std::size_t size) {
      WriteAllSignalSafe(STDERR_FILENO, line, size);
    });
  }
  EndBy(signal_number);
}

void OnResize(int) { g_resized = 1; }

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int s : kHeldSignals) each(s, true);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s, true);
  for (int s : kFaultSignals) each(s, false);
}

}  // namespace

// --- normal context -------------------------------------------------------------------------

void TakeWaysOut() {
  if (g_taken) return;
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

void ReleaseWaysOut() {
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

}  // namespace quib
