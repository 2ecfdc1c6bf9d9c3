// The toolbox's file access: whole files read through the file layer, with the sizes of a
// challenge file and a game executable checked, and whole files written by the safe replace.
#ifndef QUIB_TOOLBOX_CAMPAIGN_IO_H_
#define QUIB_TOOLBOX_CAMPAIGN_IO_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"

namespace quib {

// Reads the whole of path. A missing file is kNotFound ("'x' not found"); an open failure of
// any other kind is the file error 103; a failing size query or read carries its errno, a read
// that stops short 100. A file over 16 MiB is refused unread. Every line names the file and
// the operation. Anything but a regular file (a FIFO, a device) is refused unread ("'x' is not a
// regular file").
Status ReadWholeFile(FileSystem& fs, const std::string& path, std::vector<std::uint8_t>* data);

// Which sizes a command takes for a campaign: exactly 15105 bytes (as the builder), or as the
// editor opens a file: 15105 to 30209 bytes, of which the first 15105 are the campaign.
enum class CampaignSize { kExact, kAsTheEditor };

// The campaign in data, the bytes of the file shown (as a message names it: "'camp.chl'").
// A size that is not taken is a refusal ("... is not a challenge file: it holds N bytes, not
// 15105"); with kAsTheEditor, a longer file sets *note to the line that says what was ignored.
Status CampaignFromBytes(const std::string& shown, ConstBytes data, CampaignSize sizes,
                         ChallengeSet* set, std::string* note);

// Reads a challenge file by CampaignFromBytes (note may be null for kExact).
Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set,
                         CampaignSize sizes = CampaignSize::kExact, std::string* note = nullptr);

// Reads a game executable of exactly kGameExecutableSize (491805) bytes; any other size is a
// refusal.
Status ReadGameExecutable(FileSystem& fs, const std::string& path,
                          std::vector<std::uint8_t>* exe);

// Writes data as the whole new contents of path through ReplaceFile, into the file path leads
// to when this starts (a link or a file put in its place meanwhile is refused). Unless replace
// is true an existing path (a link that leads to a file included) is refused and left alone.
// An output that is the same file (device and inode) as one of inputs, the files the command
// read, is refused whatever replace says.
Status WriteWholeFile(FileSystem& fs, const std::string& path, ConstBytes data, bool replace,
                      std::span<const std::string> inputs = {});

}  // namespace quib

#endif  // QUIB_TOOLBOX_CAMPAIGN_IO_H_
