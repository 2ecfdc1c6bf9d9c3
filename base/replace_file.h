// Replacing a whole file so that a failure never costs the file on disk: normally a complete,
// flushed copy renamed over it; where no copy fits or may be made, an in-place rewrite.
#ifndef QUIB_BASE_REPLACE_FILE_H_
#define QUIB_BASE_REPLACE_FILE_H_

#include <cstdint>
#include <span>
#include <string>

#include "base/file_system.h"
#include "base/status.h"

namespace quib {

// Writes data as the whole contents of path and flushes it to disk before returning Ok.
//
// A symbolic link at path (or a chain of them, up to kMaxLinks: more is ELOOP) stays a link;
// the file it leads to is replaced, and created when the link dangles. An existing file keeps
// its permission bits and owner; a new one gets the file system's NewFileMode.
//
// The data goes to a temporary file beside the target (".PROGRAM-save" and a unique suffix),
// is flushed and renamed over it, and the folder is flushed, so the target holds the old or the
// complete new bytes, never a mix. When the target exists and that copy cannot be made (no room
// for it, a folder the user may not write to, an owner the copy cannot be given, a rename the
// folder refuses) or would cut the file off from its other names (hard links), the existing
// file is overwritten in place from byte 0, shortened to the data's size and flushed; if that
// fails, its old bytes are written back. No temporary file is left behind.
//
// Refused and left alone: a file the user may not write (the open failure, with its errno), a
// folder (EISDIR), anything else that is not a regular file (a refusal: "'path' is not a
// regular file"). A new file in a folder that does not exist is the open failure 103. Every
// file error's line names path as given, the operation, the reason and the number.
Status ReplaceFile(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> data,
                   const std::string& program);

// Removes the temporary copy of a ReplaceFile still under way (created, not yet renamed or
// removed), for a signal handler that ends the process in the middle of a save; nothing when
// no save is under way. Async-signal-safe: the copy's name is kept in a fixed buffer while it
// exists (a name longer than that buffer is not kept and not removed).
void RemovePendingTemporary();

}  // namespace quib

#endif  // QUIB_BASE_REPLACE_FILE_H_
