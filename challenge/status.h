// Errors as values: a number (the exit status a program stops with) and one line of context.
// Built where the failure is known, prefixed by each caller; only main decides to stop.
#ifndef QUIB_CHALLENGE_STATUS_H_
#define QUIB_CHALLENGE_STATUS_H_

#include <string>
#include <utility>

namespace quib {

// Error numbers of their own; every other failure carries the system's errno.
inline constexpr int kErrorShortRead = 100;   // a read delivered fewer bytes than asked
inline constexpr int kErrorShortWrite = 101;  // a write wrote fewer bytes than asked
inline constexpr int kErrorNotOpen = 103;     // the file could not be opened (not for missing)

struct Status {
  int code = 0;         // 0 when ok
  std::string message;  // what failed and why, without the program's name

  bool ok() const { return code == 0; }
  static Status Ok() { return {}; }
  static Status Error(int code, std::string message) { return {code, std::move(message)}; }
};

// The system's text for errno (strerror), for messages.
std::string ErrnoText(int error);

}  // namespace quib

#endif  // QUIB_CHALLENGE_STATUS_H_
