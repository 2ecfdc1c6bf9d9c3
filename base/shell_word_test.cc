#include "base/shell_word.h"

#include <gtest/gtest.h>

#include "base/folder_separator.h"

namespace quib {
namespace {

// The build picks the system's shell: cmd.exe where a backslash separates folders.
TEST(ShellWordTest, TheSystemsShellIsTheOneBuiltFor) {
  EXPECT_EQ(SystemShell(), BackslashSeparatesFolders() ? CommandShell::kCmd : CommandShell::kPosix);
}

TEST(ShellWordTest, QuotesWhatTheShellWouldReadOtherwise) {
  const struct {
    const char* name;
    const char* posix;
    const char* cmd;
  } cases[] = {
      {"camp.chl", "camp.chl", "camp.chl"},
      {"my camp.chl", "'my camp.chl'", "\"my camp.chl\""},
      {"it's.chl", "'it'\\''s.chl'", "it's.chl"},
      {"~camp.chl", "'~camp.chl'", "~camp.chl"},
      {"$HOME.chl", "'$HOME.chl'", "$HOME.chl"},
      {"a&b.chl", "'a&b.chl'", "\"a&b.chl\""},
      {"(1).chl", "'(1).chl'", "\"(1).chl\""},
      {"100%.chl", "100%.chl", "\"100%.chl\""},
      {"dir\\camp.chl", "'dir\\camp.chl'", "dir\\camp.chl"},
      {"Gr\xC3\xB6\xC3\x9F" "e.chl", "'Gr\xC3\xB6\xC3\x9F" "e.chl'", "Gr\xC3\xB6\xC3\x9F" "e.chl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellWord(c.name, CommandShell::kPosix), c.posix) << c.name;
    EXPECT_EQ(ShellWord(c.name, CommandShell::kCmd), c.cmd) << c.name;
  }
}

}  // namespace
}  // namespace quib
