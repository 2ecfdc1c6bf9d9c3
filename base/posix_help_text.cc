/*
 * Supplies the POSIX wording; manuals are named as section 1 man pages.
 */
#include "base/help_text.h"

namespace quib {

std::string ManualName(std::string_view program) { return std::string(program) + "(1)"; }

std::string_view UnchosenEndWords() { return "A signal or a closed terminal"; }

std::string_view ConsoleWords() { return "a terminal"; }

}  // namespace quib
