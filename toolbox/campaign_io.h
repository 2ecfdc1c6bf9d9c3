// The toolbox's file access: whole files read through the file layer, and files written whole
// through a flushed temporary copy renamed over the target, so a failure never leaves half a file.
#ifndef QUIB_TOOLBOX_CAMPAIGN_IO_H_
#define QUIB_TOOLBOX_CAMPAIGN_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/file_system.h"
#include "challenge/status.h"

namespace quib {

// Status code of invalid input (a missing file, a file of the wrong size, an existing output
// without --force): the exit status 1 of every program of the system.
inline constexpr int kInvalidInput = 1;

// Reads the whole of path. A missing file is kInvalidInput ("'x' not found"); an open failure of
// any other kind is kErrorNotOpen (103); a failing size query or read carries its errno, a read
// that stops short kErrorShortRead (100). Every message names the file and the operation.
Status ReadWholeFile(FileSystem& fs, const std::string& path, std::vector<std::uint8_t>* data);

// Reads a challenge file of exactly 15105 bytes; any other size is kInvalidInput.
Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set);

// Reads a game executable of exactly kGameExecutableSize (491805) bytes; any other size is
// kInvalidInput.
Status ReadGameExecutable(FileSystem& fs, const std::string& path,
                          std::vector<std::uint8_t>* exe);

// Writes data as the whole new contents of path: a temporary file beside it is written, flushed
// and renamed over it, so path holds either its old contents or the new ones. A symbolic link is
// followed and its target replaced; an existing file keeps its permission bits, a new one gets
// the file system's NewFileMode. Unless replace is true an existing path is refused with
// kInvalidInput and left alone; so is anything but a regular file, and a file that cannot be
// opened for writing is refused with its errno.
Status WriteWholeFile(FileSystem& fs, const std::string& path, ConstBytes data, bool replace);

}  // namespace quib

#endif  // QUIB_TOOLBOX_CAMPAIGN_IO_H_
