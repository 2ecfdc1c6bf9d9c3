// The two files an install reads whole, a challenge file and a game executable (or its backup):
// the one check of each one's size, returning what it found, and the 16 MiB most read.
#ifndef QUIB_INSTALL_GAME_FILES_H_
#define QUIB_INSTALL_GAME_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"

namespace quib {

// The most bytes read whole, from a file or from standard input: far more than a campaign or a
// game executable holds. A larger file is refused unread.
inline constexpr std::uint64_t kLargestInput = 16 << 20;

// Reads the whole of path, under a shared lock. A missing file is kNotFound ("'x' not found");
// an open failure of any other kind is the file error 103; a failing size query or read carries
// its errno, a read that stops short 100. A file over kLargestInput is refused unread ("'x' is
// too large (N bytes) to be a campaign or a game executable"). Every line names the file and
// the operation. Anything but a regular file (a FIFO, a device) is refused unread ("'x' is
// not a regular file").
Status ReadWholeFile(FileSystem& fs, const std::string& path, std::vector<std::uint8_t>* data);

// What a size makes of a file as a challenge file: the campaign alone (15105 bytes, all that
// quibpatch takes), the campaign and bytes after it that the editor ignores (15106 to 30209),
// or no challenge file. The one check of a campaign's size.
enum class CampaignFit { kExact, kLonger, kNone };
CampaignFit CampaignFitOf(std::uint64_t size);

// Which sizes a command takes for a campaign: kExact only, or as the editor opens a file
// (kExact or kLonger, of which the first 15105 bytes are the campaign).
enum class CampaignSize { kExact, kAsTheEditor };

// The campaign in data, the bytes of the file shown (as a message names it: "'camp.chl'").
// A size that is not taken is a refusal ("... is not a challenge file: it holds N bytes, not
// 15105"); with kAsTheEditor, a longer file sets *note to the line that says what was ignored.
Status CampaignFromBytes(const std::string& shown, ConstBytes data, CampaignSize sizes,
                         ChallengeSet* set, std::string* note);

// Reads a challenge file by CampaignFromBytes (note may be null for kExact).
Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set,
                         CampaignSize sizes = CampaignSize::kExact, std::string* note = nullptr);

// The one check of a game executable's size: Ok for kGameExecutableSize (491805); otherwise
// the refusal "SHOWN is not the game executable: it holds N bytes, not 491805". A caller that
// words it otherwise builds its line from size, the size it found.
Status CheckGameSize(const std::string& shown, std::uint64_t size);

// "it holds N bytes, not 491805": how every line that refuses an executable's size ends.
std::string GameSizeFound(std::uint64_t size);

// Reads a game executable whole by ReadWholeFile and checks its size by CheckGameSize; after
// that refusal *exe holds what was read.
Status ReadGameExecutable(FileSystem& fs, const std::string& path,
                          std::vector<std::uint8_t>* exe);

}  // namespace quib

#endif  // QUIB_INSTALL_GAME_FILES_H_
