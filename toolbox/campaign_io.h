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
// the operation.
Status ReadWholeFile(FileSystem& fs, const std::string& path, std::vector<std::uint8_t>* data);

// Reads a challenge file of exactly 15105 bytes; any other size is a refusal.
Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set);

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
