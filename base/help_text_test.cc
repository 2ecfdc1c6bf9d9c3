#include "base/help_text.h"

#include <gtest/gtest.h>

#include "base/folder_separator.h"

namespace quib {
namespace {

TEST(HelpTextTest, WrapsAtSpacesWithinTheWidth) {
  const struct {
    const char* paragraph;
    std::size_t width;
    const char* wrapped;
  } cases[] = {
      {"", 10, ""},
      {"one", 10, "one\n"},
      {"one two six", 11, "one two six\n"},     // exactly the width
      {"one two seven", 11, "one two\nseven\n"},  // one past it
      {"a bb ccc dddd", 4, "a bb\nccc\ndddd\n"},
      {"a longerthanwidth b", 5, "a\nlongerthanwidth\nb\n"},  // a long word alone, never cut
      {"./--help quibtask(1).", 12, "./--help\nquibtask(1).\n"},  // never at a hyphen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wrapped(c.paragraph, "\n", c.width), c.wrapped) << c.paragraph;
  }
  EXPECT_EQ(Wrapped("one two", "\r\n", 3), "one\r\ntwo\r\n");
}

// The build picks the system's words: a Windows user has the HTML manual and no signals.
TEST(HelpTextTest, NamesWhatTheSystemBuiltForHas) {
  if (BackslashSeparatesFolders()) {
    EXPECT_EQ(ManualName("quibtask"), "quibtask.html");
    EXPECT_EQ(UnchosenEndWords(), "Ctrl+C or Ctrl+Break");
    EXPECT_EQ(ConsoleWords(), "a console window");
  } else {
    EXPECT_EQ(ManualName("quibtask"), "quibtask(1)");
    EXPECT_EQ(UnchosenEndWords(), "A signal or a closed terminal");
    EXPECT_EQ(ConsoleWords(), "a terminal");
  }
}

}  // namespace
}  // namespace quib
