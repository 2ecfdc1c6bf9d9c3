// The toolbox's output files: whole files written by the safe replace, never over one of the
// command's inputs. Reading them whole is install/game_files.h's.
#ifndef QUIB_TOOLBOX_CAMPAIGN_IO_H_
#define QUIB_TOOLBOX_CAMPAIGN_IO_H_

#include <span>
#include <string>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"

namespace quib {

// Writes data as the whole new contents of path through ReplaceFile, into the file path leads
// to when this starts (a link or a file put in its place meanwhile is refused). Unless replace
// is true an existing path (a link that leads to a file included) is refused and left alone.
// An output that is the same file (device and inode) as one of inputs, the files the command
// read, is refused whatever replace says.
Status WriteWholeFile(FileSystem& fs, const std::string& path, ConstBytes data, bool replace,
                      std::span<const std::string> inputs = {});

}  // namespace quib

#endif  // QUIB_TOOLBOX_CAMPAIGN_IO_H_
