// quibpatch: one run with its arguments, its two streams and the file layer; the install
// itself is the shared one of install/install.h, the map in install/patch_map.h.
#ifndef QUIB_BUILDER_QUIBPATCH_RUN_H_
#define QUIB_BUILDER_QUIBPATCH_RUN_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "install/patch_map.h"

namespace quib {

// quibpatch's standard output (its lines, byte for byte) and standard error (notes).
class QuibpatchStreams {
 public:
  virtual ~QuibpatchStreams() = default;
  // Writes text to standard output now, in one transfer where the system allows; Ok, or the
  // failure with its errno (a full disk, a closed or broken stream).
  virtual Status Out(std::string_view text) = 0;
  // One line on standard error, after "quibpatch: ".
  virtual void Note(const std::string& line) = 0;
};

// One run of quibpatch with the arguments after the program's name, in fs's current folder.
// Every stdout line (banner, "All Done!", a refusal, the text of --help or --version) is ended
// by CR LF. The arguments are words by ArgumentWords: exactly one must be left. The game is
// qbst.exe, or when that is absent the one name matching it without regard to case (a note
// says which). The campaign is only read.
//
// Returns Ok after "All Done!"; a refusal (its line already on standard output, and a note
// saying what was found and what was expected); otherwise a file error whose line names the
// file, the operation and the reason. Before anything else an install that was interrupted is
// finished (install/install.h). A refusal or any failure before the first write leaves the
// game untouched; a banner that cannot be written is such a failure. A write that fails puts
// the old bytes back (the line ends saying how it went). A final line that cannot be written
// after the install is a file error too ("...; the campaign was installed"). A write into a
// pipe whose reader has gone ends the run at that point, the banner's before the game changes,
// with that error's number and no line (an empty message) and no note.
Status RunQuibpatch(FileSystem& fs, const std::vector<std::string>& args, QuibpatchStreams& streams);

// The same with standard output going to out (which never fails) and the notes dropped.
Status RunQuibpatch(FileSystem& fs, const std::vector<std::string>& args, std::ostream& out);

}  // namespace quib

#endif  // QUIB_BUILDER_QUIBPATCH_RUN_H_
