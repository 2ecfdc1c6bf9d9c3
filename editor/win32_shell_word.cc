/*
 * Names cmd as the system shell unconditionally, without consulting the environment.
 */
#include "editor/shell_word.h"

namespace quib {

CommandShell SystemShell() { return CommandShell::kCmd; }

}  // namespace quib
