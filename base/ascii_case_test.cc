#include "base/ascii_case.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(AsciiCaseTest, OnlyAsciiLettersFold) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"qbst.exe", "QBST.EXE", true},
      {"Qbst.Exe", "qBST.eXE", true},
      {"", "", true},
      {"qbst.exe", "qbst.ex", false},
      {"@[`{", "@[`{", true},
      {"@", "`", false},           // 0x40 and 0x60 sit beside the letters: not a case pair
      {"[", "{", false},
      {"\xc3\x96", "\xc3\xb6", false},  // Ö and ö in UTF-8: bytes above ASCII never fold
      {"\xd6", "\xf6", false},          // and the same letters in Latin-1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameIgnoringAsciiCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameIgnoringAsciiCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(AsciiCaseTest, APrefixMatchesWithoutRegardToCase) {
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("CAMP.CHL.SAVE.3", "camp.chl.save"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("camp.chl.save", "CAMP.chl.SAVE"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("camp.chl", "camp.chl.save"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("xamp.chl.save", "camp.chl.save"));
}

}  // namespace
}  // namespace quib
