// The one command-line rule of the programs, and the version every program reports: the shell
// has split the words; each argument is one word with its blanks at both ends removed.
#ifndef QUIB_BASE_COMMAND_LINE_H_
#define QUIB_BASE_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace quib {

// The words of a command line (the arguments after the program's name): each argument with the
// blanks (codes 0 to 32) at its ends removed and those inside kept; an argument that is empty
// or all blanks is no word. So `quibpatch "my camp.chl"` names one file, `quibtask ""` none.
std::vector<std::string> ArgumentWords(const std::vector<std::string>& args);

// What a lone word asks for instead of a file: --help or -h, --version. A file of that name is
// reached as ./--help.
enum class Request { kFile, kHelp, kVersion };
Request RequestOf(const std::vector<std::string>& words);

// The version of the tools, the same for every program (set once, in the build).
std::string_view Version();

}  // namespace quib

#endif  // QUIB_BASE_COMMAND_LINE_H_
