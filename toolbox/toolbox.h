// quibchl, the campaign toolbox: one static table of commands (name, synopsis, summary, help,
// handler), the parsing of their arguments, and the dispatch that every listing and help reads.
#ifndef QUIB_TOOLBOX_TOOLBOX_H_
#define QUIB_TOOLBOX_TOOLBOX_H_

#include <functional>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "toolbox/programs.h"
#include "toolbox/standard_input.h"

namespace quib {

// Runs one command line (args without the program's name). What the command prints goes to
// *out, error lines (each starting "quibchl: ") to *err. A file named "-" is standard input
// (in, read at most once) where a command reads it, and *out where it writes it. Returns Ok, a
// refusal (a usage error or invalid input), kNotFound, kDifferences when diff or check find
// something (exit status 2) or for status's findings (their own numbers), or a file error.
Status RunToolbox(FileSystem& fs, StandardInput& in, const std::vector<std::string>& args,
                  std::string* out, std::string* err);

// The same, with the lines that must be seen as they happen (an install's lock wait, which a
// Ctrl+C may end) given to at_once, each without its "quibchl: " and newline, and with what
// *out goes to: output, the file standard output is (nullptr: not known; a device of 0, one
// the system did not tell: the inode alone). A file the command would read that is that
// regular file (`1<>FILE`, `>>FILE`) is refused before anything is read or written, as a named
// output that is an input is. programs starts the programs a command runs (git, for
// git-setup); nullptr: none can be, and such a command is refused.
Status RunToolbox(FileSystem& fs, StandardInput& in, const std::vector<std::string>& args,
                  std::string* out, std::string* err,
                  const std::function<void(const std::string&)>& at_once,
                  const FileInfo* output = nullptr, Programs* programs = nullptr);

// The same with no standard input: a "-" read from is refused.
Status RunToolbox(FileSystem& fs, const std::vector<std::string>& args, std::string* out,
                  std::string* err);

}  // namespace quib

#endif  // QUIB_TOOLBOX_TOOLBOX_H_
