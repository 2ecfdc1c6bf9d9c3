#include "toolbox/byte_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quib {
namespace {

TEST(ByteTextTest, EveryByteComesBackFromItsCharacter) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  const std::string text = BytesAsText(all);
  // Bytes below 0x80 take one byte of UTF-8 each and the rest two, so index equals byte value up
  // to 0x80, and the last pair is byte 0xFF.
  EXPECT_EQ(text.substr(0x41, 1), "A");
  EXPECT_EQ(text.substr(0x80, 2), "\xC2\x80");
  EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xBF");
  std::vector<std::uint8_t> back;
  std::string error;
  ASSERT_TRUE(TextAsBytes(text, &back, &error)) << error;
  EXPECT_EQ(back, all);
}

TEST(ByteTextTest, TextThatIsNoUtf8OrNoByteIsRefusedWithItsPlace) {
  // Places count from 1: after A and B the failing character is number 3. A broken sequence is
  // reported by its first byte, even where a later byte makes it wrong, as in E0 80 81.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"AB\xE2\x82\xAC", "character U+20AC at position 3 stands for no byte (only U+0000 to "
                         "U+00FF do)"},
      {"A\xE9", "the byte 0xE9 at position 2 is no UTF-8"},          // Latin-1, not UTF-8
      {"\x80", "the byte 0x80 at position 1 is no UTF-8"},           // a lone continuation
      {"\xC0\x81", "the byte 0xC0 at position 1 is no UTF-8"},       // overlong
      {"\xE0\x80\x81", "the byte 0xE0 at position 1 is no UTF-8"},   // overlong
      {"\xED\xA0\x80", "the byte 0xED at position 1 is no UTF-8"},   // a surrogate
      {"\xF4\x90\x80\x80", "the byte 0xF4 at position 1 is no UTF-8"},  // past U+10FFFF
      {"AB\xC3", "the byte 0xC3 at position 3 is no UTF-8"},         // cut short
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(TextAsBytes(c.text, &bytes, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ByteTextTest, AnExcerptIsShortAndPrintable) {
  EXPECT_EQ(Excerpt("Pasword"), "\"Pasword\"");
  EXPECT_EQ(Excerpt("a\"b\\c\x1B[2J\xFF"), "\"a\\\"b\\\\c\\x1B[2J\\xFF\"");
  EXPECT_EQ(Excerpt(std::string(100000, 'x')), "\"" + std::string(40, 'x') + "\"...");
  EXPECT_EQ(Excerpt("a\"b\x01", 3, Quotes::kNone), "a\"b...");
  // The limit bounds the characters shown, not the bytes read: an escaped byte takes four.
  EXPECT_EQ(Excerpt(std::string(100, '\x7F')), "\"" + Repeated("\\x7F", 10) + "\"...");
  EXPECT_EQ(Excerpt(std::string(100, '\x7F'), 6, Quotes::kNone), "\\x7F...");
  // ab takes 2 characters and the escape 4: limit 5 drops the escape whole, while limit 6 fits it
  // exactly and adds no dots.
  EXPECT_EQ(Excerpt("ab\x7F", 5, Quotes::kNone), "ab...");
  EXPECT_EQ(Excerpt("ab\x7F", 6, Quotes::kNone), "ab\\x7F");
  EXPECT_EQ(Excerpt(std::string(30, '"')), "\"" + Repeated("\\\"", 20) + "\"...");
}

// How a message names one character: as it is, but never as a control for the terminal.
TEST(ByteTextTest, AQuotedCharacterIsItselfUnlessAControl) {
  const struct {
    char32_t code;
    const char* quoted;
  } cases[] = {
      {U'A', "\"A\""},
      {U'\u00F6', "\"\xC3\xB6\""},          // ö
      {U'\u252C', "\"\xE2\x94\xAC\""},      // ┬
      {U'"', "\"\\\"\""},
      {U'\\', "\"\\\\\""},
      {U'\0', "\"\\x00\""},
      {U'\x1B', "\"\\x1B\""},
      {U'\x7F', "\"\\x7F\""},
      {U'\u0085', "\"\\xC2\\x85\""},       // NEL, a C1 control
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedCharacter(c.code), c.quoted);
  // A byte's character is the JSON form's: its glyph, but U+0000 for 0x00.
  EXPECT_EQ(ScreenCharacter(0x99), U'\u00D6');
  EXPECT_EQ(ScreenCharacter(0x01), U'\u263A');
  EXPECT_EQ(ScreenCharacter(0x00), U'\0');
  EXPECT_EQ(ScreenCharacter(0x41), U'A');
}

}  // namespace
}  // namespace quib
