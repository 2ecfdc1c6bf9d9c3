// quibchl, the campaign toolbox: one static table of commands (name, synopsis, summary, help,
// handler), the parsing of their arguments, and the dispatch that every listing and help reads.
#ifndef QUIB_TOOLBOX_TOOLBOX_H_
#define QUIB_TOOLBOX_TOOLBOX_H_

#include <string>
#include <vector>

#include "challenge/file_system.h"

namespace quib {

// Exit status of diff and check when they find differences or problems.
inline constexpr int kFoundDifferences = 2;

// Runs one command line (args without the program's name). What the command prints goes to
// *out, error lines (each starting "quibchl: ") to *err. Returns the exit status: 0 on success,
// 1 on a usage error or invalid input, kFoundDifferences, or a file error's number.
int RunToolbox(FileSystem& fs, const std::vector<std::string>& args, std::string* out,
               std::string* err);

}  // namespace quib

#endif  // QUIB_TOOLBOX_TOOLBOX_H_
