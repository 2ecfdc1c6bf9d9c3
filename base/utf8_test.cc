// UTF-8 made into the UTF-16 a Windows console is written in: characters whole, surrogate pairs
// past U+FFFF, U+FFFD for each byte of no well-formed sequence, pieces that never split one.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace quib {
namespace {

// Converts a whole text by calling Utf16Piece until the position reaches the end, joining the
// pieces, so the tests can compare complete strings whatever the buffer size. The room must be 2
// to 64 units: the array holds 64, and with 1 a surrogate pair would never fit.
std::u16string Whole(std::string_view text, std::size_t room) {
  std::u16string out;
  std::array<char16_t, 64> units{};
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = Utf16Piece(text, &at, std::span(units.data(), room));
    EXPECT_GT(n, 0u) << "no progress at byte " << at;
    // EXPECT_GT records the failure but does not leave the function, so without this break a stuck
    // position would loop forever.
    if (n == 0) break;
    out.append(units.data(), n);
  }
  return out;
}

TEST(Utf16PieceTest, EachCharacterAsItselfAndEachBadByteAsTheReplacement) {
  struct Case {
    const char* what;
    std::string_view utf8;
    std::u16string utf16;
  };
  // A rejected sequence costs one byte, and decoding resumes at the next: ED A0 80 fails as a
  // surrogate, then A0 and 80 each lead nothing, giving three replacements. Literals are split
  // after some escapes because a hex escape would swallow a following b or e.
  const Case cases[] = {
      {"ASCII", "camp.chl", u"camp.chl"},
      {"two-byte letters", "Gr\xC3\xB6\xC3\x9F" "e", u"Gr\u00F6\u00DFe"},
      {"a box-drawing line (three bytes)", "\xE2\x94\x80", u"\u2500"},
      {"past U+FFFF: a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"a byte that leads nothing", "a\xFF" "b", u"a\uFFFD" "b"},
      {"a sequence cut short by the end", "a\xC3", u"a\uFFFD"},
      {"a sequence cut short by ASCII", "\xE2\x94" "x", u"\uFFFD\uFFFDx"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"NUL is a character", std::string_view("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Whole(c.utf8, 64), c.utf16) << c.what;
    // With two units, a pair met after one unit is used must wait for the next call.
    EXPECT_EQ(Whole(c.utf8, 2), c.utf16) << c.what << ", two units at a time";
  }
}

TEST(Utf16PieceTest, APieceStopsBeforeAPairThatDoesNotFit) {
  const std::string_view text = "a\xF0\x9F\x98\x80" "b";
  std::array<char16_t, 2> units{};
  std::size_t at = 0;
  EXPECT_EQ(Utf16Piece(text, &at, units), 1u);  // 'a' and nothing of the pair
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(Utf16Piece(text, &at, units), 2u);
  // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give D83D, its low ten 0x200 give DE00.
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
  EXPECT_EQ(at, 5u);
  EXPECT_EQ(Utf16Piece(text, &at, units), 1u);
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(Utf16Piece(text, &at, units), 0u);  // nothing left
}

}  // namespace
}  // namespace quib
