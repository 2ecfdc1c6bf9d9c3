// Saving a challenge image so that a failure never costs the user the file on disk: a complete
// temporary copy renamed over it, flushed before success is reported.
#ifndef QUIB_EDITOR_SAVE_FILE_H_
#define QUIB_EDITOR_SAVE_FILE_H_

#include <string>

#include "challenge/challenge_set.h"
#include "challenge/file_system.h"
#include "challenge/status.h"

namespace quib {

// Writes the 15105 bytes of set to path. On failure the file holds its old contents and the
// Status names the file, the operation and the reason.
Status SaveChallengeFile(FileSystem& fs, const std::string& path, const ChallengeSet& set);

}  // namespace quib

#endif  // QUIB_EDITOR_SAVE_FILE_H_
