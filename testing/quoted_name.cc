// The names in the tests' lines as each system's lines quote them, by hand: a Windows line
// is what a user pastes into cmd.exe.
#include <string>
#include <string_view>

#include "base/folder_separator.h"
#include "testing/system_errors.h"

namespace quib {

std::string Quoted(std::string_view shown) {
  if (!BackslashSeparatesFolders()) return "'" + std::string(shown) + "'";
  const bool needs_quotes =
      shown.empty() || shown.find_first_of(" \t&|<>^()%!\",;=") != std::string_view::npos;
  return needs_quotes ? "\"" + std::string(shown) + "\"" : std::string(shown);
}

}  // namespace quib
