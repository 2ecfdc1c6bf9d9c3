// The PC character set (code page 437): how each of the 256 byte values looks, as a Unicode
// code point for UTF-8 terminals and as a plain ASCII stand-in for every other terminal, and
// back: the byte that draws a character, for text (UTF-8) to be drawn or stored as it looks.
#ifndef QUIB_BASE_CP437_H_
#define QUIB_BASE_CP437_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quib {

// The glyph of byte on a PC screen. 0x00 is a blank (U+0020); 0x01..0x1F and 0x7F are the
// PC's symbol glyphs, never control codes, so no byte can act on a terminal when shown.
char32_t Cp437Glyph(std::uint8_t byte);

// A printable ASCII character (0x20..0x7E) that stands in for the glyph: the byte itself for
// 0x20..0x7E, a look-alike where one exists (accented letters, box lines, shades), else '?'.
char Cp437Ascii(std::uint8_t byte);

// The byte whose glyph (Cp437Glyph) is glyph; none for a character the PC cannot draw. U+0020
// is the space 0x20, never 0x00, whose glyph is a blank too.
std::optional<std::uint8_t> Cp437Byte(char32_t glyph);

// What stands for a character the PC cannot draw, and for each byte that is no UTF-8.
inline constexpr std::uint8_t kCp437Replacement = '?';

// UTF-8 text as the PC screen draws it, one byte per character: the byte of each character's
// glyph, kCp437Replacement for a character without one (the control characters among them)
// and for each byte that is no UTF-8.
std::string Cp437FromUtf8(std::string_view text);

}  // namespace quib

#endif  // QUIB_BASE_CP437_H_
