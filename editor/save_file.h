// Saving a challenge image so that a failure never costs the user the file on disk: normally a
// complete, flushed copy renamed over it; where no copy fits or may be made, an in-place rewrite.
#ifndef QUIB_EDITOR_SAVE_FILE_H_
#define QUIB_EDITOR_SAVE_FILE_H_

#include <string>

#include "challenge/challenge_set.h"
#include "challenge/file_system.h"
#include "challenge/status.h"

namespace quib {

// Writes the 15105 bytes of set to path and flushes them to disk before returning Ok.
//
// A symbolic link at path (or a chain of them) stays a link; the file it leads to is saved,
// and created when the link dangles. An existing file keeps its permission bits and owner.
//
// The image goes to a temporary file beside the target, is flushed and renamed over it, so the
// target holds the old or the complete new bytes, never a mix. When the target exists and that
// copy cannot be made (no room for it, a directory the user may not write to, an owner the copy
// cannot be given, a rename the directory refuses) or would cut the file off from its other
// names (hard links), the existing file is overwritten in place from byte 0, shortened to 15105
// bytes and flushed; if that fails, its old bytes are written back. A file the user may not
// write is refused either way. No temporary file is left behind.
//
// On failure the Status code is 101 for a write that stopped short, 100 for a read of the old
// bytes that did, the system's errno otherwise; the message names the file as given, the
// operation, the reason and the number.
Status SaveChallengeFile(FileSystem& fs, const std::string& path, const ChallengeSet& set);

}  // namespace quib

#endif  // QUIB_EDITOR_SAVE_FILE_H_
