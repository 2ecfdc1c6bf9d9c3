/*
 * Answers that commands go to a POSIX shell, without consulting the environment.
 */
#include "base/shell_word.h"

namespace quib {

CommandShell SystemShell() { return CommandShell::kPosix; }

}  // namespace quib
