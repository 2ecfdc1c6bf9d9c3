/*
 * Runs tables of argument lists and word lists through the two parsing functions, and checks the
 * form of the version string byte by byte.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quib {
namespace {

// The row with a zero byte gives its length, 3, because a plain literal would end at that leading
// zero and pass an empty argument instead.
TEST(ArgumentWordsTest, EachArgumentIsOneWordWithoutTheBlanksAtItsEnds) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> words;
  } cases[] = {
      {{}, {}},
      {{""}, {}},
      {{" \t\n"}, {}},  // all blanks: no word
      {{"camp.chl"}, {"camp.chl"}},
      {{" camp.chl\t"}, {"camp.chl"}},
      {{"my camp.chl"}, {"my camp.chl"}},  // a blank inside stays
      {{"a", "b"}, {"a", "b"}},
      {{"a", "", "b"}, {"a", "b"}},
      {{std::string("\x00x\x20", 3)}, {"x"}},  // 0 and 32 are blanks
      {{"\x01x\x1f"}, {"x"}},
      {{"Camp.CHL"}, {"Camp.CHL"}},          // no change of case
      {{"\x7f\xa0\xff"}, {"\x7f\xa0\xff"}},  // 127 and above are not blanks
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArgumentWords(c.args), c.words) << ::testing::PrintToString(c.args);
  }
}

// The comparison is exact and needs a list of one: --HELP differs in case, and --help followed by
// x makes two words, so both stay kFile.
TEST(RequestOfTest, OnlyALoneOptionWordAsksForHelpOrTheVersion) {
  const struct {
    std::vector<std::string> words;
    Request request;
  } cases[] = {
      {{"--help"}, Request::kHelp},       {{"-h"}, Request::kHelp},
      {{"--version"}, Request::kVersion}, {{"./--help"}, Request::kFile},
      {{"camp.chl"}, Request::kFile},     {{"--help", "x"}, Request::kFile},
      {{}, Request::kFile},               {{"--HELP"}, Request::kFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestOf(c.words), c.request) << ::testing::PrintToString(c.words);
  }
}

TEST(VersionTest, IsThreeNumbers) {
  const std::string version(Version());
  int dots = 0;
  // Whatever is not a dot must be a digit, so a suffix as in 1.2.3-rc fails at the hyphen.
  for (char c : version) {
    if (c == '.') ++dots;
    else EXPECT_TRUE(c >= '0' && c <= '9') << version;
  }
  EXPECT_EQ(dots, 2) << version;
}

}  // namespace
}  // namespace quib
