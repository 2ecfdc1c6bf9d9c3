// RunProgram on POSIX: a real program's output and exit status, a signal, one not found.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/process.h"

namespace quib {
namespace {

TEST(RunProgramTest, GivesTheOutputAndTheExitStatus) {
  const struct {
    std::vector<std::string> words;
    std::string output;
    int exit_status;
  } cases[] = {
      {{"sh", "-c", "printf 'a b\\n'; exit 3"}, "a b\n", 3},
      {{"sh", "-c", "printf '%s|' \"$@\"", "sh", "two words", "'", ""}, "two words|'||", 0},
      {{"sh", "-c", "cat; echo end"}, "end\n", 0},  // standard input is empty
      {{"sh", "-c", "head -c 100000 /dev/zero"}, std::string(100000, '\0'), 0},
      {{"sh", "-c", "kill -TERM $$"}, "", 128 + 15},
  };
  for (const auto& c : cases) {
    std::string output = "old";
    int exit_status = -1;
    ASSERT_TRUE(RunProgram(c.words, &output, &exit_status).ok()) << c.words[2];
    EXPECT_EQ(output, c.output) << c.words[2];
    EXPECT_EQ(exit_status, c.exit_status) << c.words[2];
  }
}

TEST(RunProgramTest, AProgramNotFoundIsENOENT) {
  std::string output;
  int exit_status = 0;
  const Status s = RunProgram({"no-such-program-anywhere"}, &output, &exit_status);
  EXPECT_TRUE(s.is(StatusKind::kFileError));
  EXPECT_EQ(s.error, ENOENT);
}

}  // namespace
}  // namespace quib
