// quibpatch's process: the signal it must not die of and its two standard streams, as the
// PatchStreams the run writes to. One implementation per platform.
#ifndef QUIB_BUILDER_PROCESS_STREAMS_H_
#define QUIB_BUILDER_PROCESS_STREAMS_H_

#include "builder/patch.h"

namespace quib {

// Sets the process up once and gives its streams. A write past the file-size limit then fails
// with EFBIG (the undo runs) instead of ending the process, and one into a pipe nobody reads
// any more with EPIPE. A standard descriptor that was
// closed at start is held on the null device so that no file opened later takes its number;
// writing to a closed standard output still fails, with EBADF.
PatchStreams& ProcessStreams();

}  // namespace quib

#endif  // QUIB_BUILDER_PROCESS_STREAMS_H_
