/*
 * Answers SystemShell with the constant kCmd, whatever the environment holds.
 */
#include "base/shell_word.h"

namespace quib {

CommandShell SystemShell() { return CommandShell::kCmd; }

}  // namespace quib
