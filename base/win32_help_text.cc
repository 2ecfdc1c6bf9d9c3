/*
 * Windows wording for the help text; the views returned point at literals, so they never dangle.
 */
#include "base/help_text.h"

namespace quib {

std::string ManualName(std::string_view program) { return std::string(program) + ".html"; }

std::string_view UnchosenEndWords() { return "Ctrl+C or Ctrl+Break"; }

std::string_view ConsoleWords() { return "a console window"; }

}  // namespace quib
