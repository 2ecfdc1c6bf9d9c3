// Errors as values: what kind of failure, the error number of a file error, and one line of
// context built by one formatter. Only main turns a Status into an exit status (ExitStatus).
#ifndef QUIB_BASE_STATUS_H_
#define QUIB_BASE_STATUS_H_

#include <string>
#include <utility>

namespace quib {

// Error numbers of their own; every other file error carries the system's errno.
inline constexpr int kErrorShortRead = 100;   // a read delivered fewer bytes than asked
inline constexpr int kErrorShortWrite = 101;  // a write wrote fewer bytes than asked
inline constexpr int kErrorNotOpen = 103;     // the file could not be opened (not for missing)

enum class StatusKind {
  kOk,
  kRefusal,      // a usage or validation line; exit status 1
  kNotFound,     // a file that is not there, where that is reported rather than stopped on; 1
  kDifferences,  // a comparison that found something: exit status 2 (diff, check), or the
                 // number of a finding told by its number (Finding)
  kFileError,    // a failed file operation: its number is the exit status
  kChanged,      // a file that changed since the caller read it, left as it is; exit status 1
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return {}; }
  static Status Refusal(std::string line) { return {StatusKind::kRefusal, 0, "", std::move(line)}; }
  static Status NotFound(std::string line) {
    return {StatusKind::kNotFound, 0, "", std::move(line)};
  }
  static Status Differences() { return {StatusKind::kDifferences, 0, "", ""}; }
  static Status Changed(std::string line) {
    return {StatusKind::kChanged, 0, "", std::move(line)};
  }
  // A finding a script tells by the exit status alone (quibchl status), exit_status not 0.
  static Status Finding(int exit_status) {
    return {StatusKind::kDifferences, exit_status, "", ""};
  }
  // A file error without context yet: the system's errno and its text (strerror). The file
  // layer returns these; callers name the operation and the file with In().
  static Status FromErrno(int error);
  // A file error with a reason of its own (kErrorShortRead: "the file ended early", ...).
  static Status FileError(int error, std::string reason) {
    return {StatusKind::kFileError, error, reason, std::move(reason)};
  }

  // This file error as the line "cannot OPERATION 'FILE'WHERE: REASON (error N)"; where is
  // what follows the name (" at offset 415688", " to disk"). FILE is shown as QuotedName
  // (base/escaped_text.h) has it: control bytes escaped, quoted as the system's shell takes
  // it ('FILE' on POSIX; on Windows bare, or in double quotes where cmd.exe needs them). Any
  // other kind comes back as is.
  Status In(const std::string& operation, const std::string& file,
            const std::string& where = "") const;
  // The same line for a failure that names no file: "cannot WHAT: REASON (error N)", what
  // being the operation and its object in words ("write the standard output", "read the
  // standard input", "flush its folder to disk"). In builds its line with this one.
  Status Cannot(const std::string& what) const;
  // ": REASON (error N)", the end of every line Cannot and In build, for a line worded
  // otherwise ("..., but it could not be flushed to disk: REASON (error N)").
  std::string Because() const;
  // "(error N)" alone, for a line that names a second failure after the first one's reason.
  std::string Number() const;
  // Adds text to the end of the line ("; its old contents were put back"), or to its start.
  Status& Append(const std::string& text) {
    message += text;
    return *this;
  }
  Status& Prepend(const std::string& text) {
    message.insert(0, text);
    return *this;
  }
  // This failure with no line to show: the program ends with its exit status and says nothing
  // (a write into a pipe whose reader has gone). A file error's line is empty only so.
  Status Quietly() const {
    Status s = *this;
    s.message.clear();
    return s;
  }

  bool ok() const { return kind == StatusKind::kOk; }
  bool is(StatusKind k) const { return kind == k; }

  StatusKind kind = StatusKind::kOk;
  int error = 0;        // the number of a file error or a Finding; 0 for every other kind
  std::string reason;   // a file error's reason alone (the system's text for errno)
  std::string message;  // the whole line to show, without the program's name; empty: none

 private:
  Status(StatusKind k, int e, std::string r, std::string m)
      : kind(k), error(e), reason(std::move(r)), message(std::move(m)) {}
};

// The exit status a program ends with after status: 0, 1 for a refusal, a missing file or a
// changed one, 2 for differences found (a Finding's own number), a file error's number.
int ExitStatus(const Status& status);

// The tail "; its old contents could not be put back (error N)" of the line of a failed
// write whose undo failed too, with undo, the failure of the undo.
std::string OldContentsNotPutBack(const Status& undo);

// The system's text for errno (strerror), for messages.
std::string ErrnoText(int error);

}  // namespace quib

#endif  // QUIB_BASE_STATUS_H_
