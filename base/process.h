// What a program takes from the process it runs in, alike on every system: its arguments as
// UTF-8 words and its standard streams as bytes, read and written whole. One source per system.
#ifndef QUIB_BASE_PROCESS_H_
#define QUIB_BASE_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"

namespace quib {

// What a write into a pipe whose reader has gone does to the program.
enum class ClosedPipe {
  // The write fails with the file layer's kBrokenPipe (EPIPE; on Windows the DOS number 109)
  // and the program goes on to end as it decides.
  kFailsTheWrite,
  // The system's signal for it (SIGPIPE on POSIX) is left to the program, which takes it as
  // one of its ways out. On Windows, where no signal comes, the write fails as above.
  kIsAWayOut,
};

// Called once, first thing in main. Returns the arguments after the program's name in UTF-8
// (on Windows taken from the wide command line, so every name the user can type arrives
// whole), and leaves standard input, output and error passing bytes as written (on Windows
// without the CR LF translation of text mode, so output is byte for byte as on POSIX). On
// POSIX, SIGXFSZ is ignored (a write past the file-size limit fails with EFBIG), SIGPIPE as
// closed_pipe says, and a standard descriptor closed at start is held on the null device, so
// that no file opened later takes its number.
std::vector<std::string> StartProgram(int argc, char** argv, ClosedPipe closed_pipe);

// Reads standard input to its end into *data, or until it holds more than limit bytes (then
// *data holds limit + 1 of them, and the caller refuses). A failed read is a file error without
// context: the caller words it with Status::Cannot. Standard input closed at start fails as a
// closed descriptor does (EBADF; on Windows the DOS number 6).
Status ReadStandardInput(std::size_t limit, std::vector<std::uint8_t>* data);

// Writes all of text to standard output or error, going on after a partial write or an
// interrupted one; a write that moves nothing is kErrorShortWrite. A failure is a file error
// without context, as the file layer's: FileSystem::Means tells a closed pipe (kBrokenPipe).
// A stream closed at start fails as a closed descriptor does (EBADF; on Windows 6). An empty
// text is no write: it succeeds whatever the stream is, closed or full. A file or
// a pipe gets text byte for byte; on Windows a console gets it as the characters it spells
// (UTF-8 read as by Utf16Piece, base/utf8.h, a character split between two calls shown as
// U+FFFD), whatever the console's code page. On Windows nothing is allocated, so that a way
// out's thread may write its line with it.
Status WriteStandardOutput(std::string_view text);
Status WriteStandardError(std::string_view text);

// Which file standard output is, as FileSystem::Stat tells a file by its name: whether it is a
// regular file, its device and inode (so that a program can refuse to write onto a file it
// reads: `1<>FILE`, `>>FILE`). A terminal, a pipe or a device is no regular file. A device of
// 0 is one the system did not tell (Wine, for a handle the process inherited): the inode alone
// then tells the file. Standard output closed at start fails as a closed descriptor does
// (EBADF; on Windows 6).
Status StandardOutputInfo(FileInfo* info);

// The line of failure, a failed read or write of a standard stream: "cannot WHAT: REASON
// (error N)TAIL" (what: "write the standard output", "read the standard input"). A write into
// a pipe whose reader has gone (fs says kBrokenPipe) has no line: the program ends quietly
// with the error's number. Any other kind comes back as is. Portable.
Status StandardStreamFailure(const FileSystem& fs, const Status& failure, const std::string& what,
                             const std::string& tail = "");

// Runs the program words[0], found in the folders of PATH (on Windows with ".exe" added), with
// words[1..] as its arguments, its standard input the null device, its standard error this
// program's, and waits for it: *output gets what it wrote to standard output, *exit_status its
// exit status (on POSIX 128 + the signal that ended it). Ok whenever the program ran; a
// program that could not be found or started is a failure without context, as the file
// layer's (ENOENT when it is not found; in the browser, where nothing is started, ENOSYS).
Status RunProgram(const std::vector<std::string>& words, std::string* output, int* exit_status);

// While one is alive, an interrupt from the user (POSIX: SIGINT, SIGTERM, SIGHUP; Windows:
// Ctrl+C, Ctrl+Break, closing the console window) writes line to standard error and ends the
// process at once as that interrupt ends it (by the signal; on Windows with 0xC000013A). For a
// wait during which nothing has been written, such as a lock wait. One at a time; a line is
// cut to kMostBytes.
class InterruptNotice {
 public:
  static constexpr std::size_t kMostBytes = 1023;
  explicit InterruptNotice(std::string_view line);
  ~InterruptNotice();
  InterruptNotice(const InterruptNotice&) = delete;
  InterruptNotice& operator=(const InterruptNotice&) = delete;
};

}  // namespace quib

#endif  // QUIB_BASE_PROCESS_H_
