#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace quib {
namespace {

// Code points from the code page 437 chart.
struct Glyph {
  std::uint8_t byte;
  char32_t code_point;
};
constexpr Glyph kGlyphs[] = {
    {0x00, U' '}, {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x09, U'\u25CB'}, {0x0A, U'\u25D9'},
    {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '}, {0x41, U'A'},
    {0x7E, U'~'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9B, U'\u00A2'}, {0x9E, U'\u20A7'},
    {0xA9, U'\u2310'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
    {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
    {0xEE, U'\u03B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
    {0xFF, U'\u00A0'},
};

TEST(Cp437Test, GlyphsFollowTheChart) {
  for (const Glyph& g : kGlyphs) {
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437Glyph(g.byte)),
              static_cast<std::uint32_t>(g.code_point))
        << "byte " << int{g.byte};
  }
}

// No byte may reach the terminal as a control code, and no two bytes may look the same.
TEST(Cp437Test, EveryByteIsAVisibleDistinctGlyph) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0))
        << "byte " << byte;
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats a glyph";
  }
}

TEST(Cp437Test, AsciiStandInsArePrintable) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = Cp437Ascii(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << byte;
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(c, byte);
    }
  }
  EXPECT_EQ(Cp437Ascii(0x00), ' ');
  EXPECT_EQ(Cp437Ascii(0x1B), '<');  // the left arrow
  EXPECT_EQ(Cp437Ascii(0x82), 'e');  // e acute
  EXPECT_EQ(Cp437Ascii(0xC4), '-');  // a box line
  EXPECT_EQ(Cp437Ascii(0xDA), '+');  // the last box corner
  EXPECT_EQ(Cp437Ascii(0xDB), '#');  // the first block
}

TEST(Cp437Test, EachGlyphLeadsBackToItsByte) {
  for (const Glyph& g : kGlyphs) {
    if (g.byte == 0x00) continue;  // a blank, as the space is
    EXPECT_EQ(Cp437Byte(g.code_point), g.byte) << "byte " << int{g.byte};
  }
  EXPECT_EQ(Cp437Byte(U' '), 0x20);
  EXPECT_EQ(Cp437Byte(U'\u00D6'), 0x99);  // Ö, never the Latin-1 0xD6
  EXPECT_EQ(Cp437Byte(U'\u00E9'), 0x82);  // é
  EXPECT_EQ(Cp437Byte(U'\u20AC'), std::nullopt);  // €: no glyph
  EXPECT_EQ(Cp437Byte(U'\u00C3'), std::nullopt);  // Ã: none either
  EXPECT_EQ(Cp437Byte(U'\x1B'), std::nullopt);    // a control character is drawn by none
  EXPECT_EQ(Cp437Byte(U'\0'), std::nullopt);
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    EXPECT_EQ(Cp437Byte(Cp437Glyph(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
}

TEST(Cp437Test, Utf8TextIsDrawnOneGlyphPerCharacter) {
  const struct {
    const char* text;
    const char* drawn;
  } cases[] = {
      {"camp.chl", "camp.chl"},
      {"Neue Gr\xC3\xB6\xC3\x9F" "e.chl", "Neue Gr\x94\xE1" "e.chl"},  // ö ß
      {"\xC3\x96l", "\x99l"},                                           // Ö
      {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},                         // box pieces as such
      {"\xE2\x82\xAC" "5", "?5"},       // € has no glyph: one replacement
      {"\xF0\x9F\x98\x80!", "?!"},   // nor an emoji of four bytes
      {"a\xFF" "b", "a?b"},              // a byte that is no UTF-8: one each
      {"\xC3(", "?("},                 // a sequence cut short
      {"\xC0\xAF", "??"},             // an overlong form: two bytes, two replacements
      {"\xED\xA0\x80", "???"},        // a surrogate
      {"\x1B[2J", "?[2J"},             // a control character is never drawn as one
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437FromUtf8(c.text), c.drawn) << c.text;
}

}  // namespace
}  // namespace quib
