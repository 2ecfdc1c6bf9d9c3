// The terminal console's wait for input on POSIX: the one moment at which the signals that
// TakeWaysOut holds may act, and the terminal's size changes it reports.
#ifndef QUIB_CONSOLE_POSIX_KEY_WAIT_H_
#define QUIB_CONSOLE_POSIX_KEY_WAIT_H_

#include <cstddef>

namespace quib {

enum class KeyWait {
  kReady,     // fd can be read (or has ended, or failed: the read tells)
  kTimedOut,  // nothing within the time
  kResized,   // the terminal's size changed (SIGWINCH) before anything could be read
};

// Waits until fd can be read, at most timeout_ms (< 0: for as long as it takes). Held signals
// act during this wait only, and the wait goes on after any other signal.
KeyWait WaitForKeyInput(int fd, int timeout_ms);

// Writes size bytes of data to fd, async-signal-safe: goes on after a partial write or EINTR,
// and waits out a terminal another program has set to non-blocking (up to 20 waits of 50 ms);
// gives up silently otherwise (a way out has nothing better to do).
void WriteAllSignalSafe(int fd, const char* data, std::size_t size);

// Lets a held signal act now. For the end of the input: a hang-up comes with its SIGHUP.
void AcceptHeldSignals();

}  // namespace quib

#endif  // QUIB_CONSOLE_POSIX_KEY_WAIT_H_
