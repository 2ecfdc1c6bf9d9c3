// A file name as one word of a command the user types: quoted for a POSIX shell or for
// Windows' cmd.exe, and which of the two the system built for reads (one file per system).
#ifndef QUIB_BASE_SHELL_WORD_H_
#define QUIB_BASE_SHELL_WORD_H_

#include <string>

namespace quib {

enum class CommandShell {
  kPosix,  // sh, bash, ...: 'single quotes', a ' inside as '\''
  kCmd,    // cmd.exe: "double quotes" (no Windows name holds a ")
};

// name as it is where no character of it means anything to the shell, else quoted for it.
std::string ShellWord(const std::string& name, CommandShell shell);

// The shell of the system this program was built for (posix_shell_word.cc or
// win32_shell_word.cc).
CommandShell SystemShell();

}  // namespace quib

#endif  // QUIB_BASE_SHELL_WORD_H_
