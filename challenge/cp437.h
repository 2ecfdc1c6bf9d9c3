// The PC character set (code page 437): how each of the 256 byte values looks, as a Unicode
// code point for UTF-8 terminals and as a plain ASCII stand-in for every other terminal.
#ifndef QUIB_CHALLENGE_CP437_H_
#define QUIB_CHALLENGE_CP437_H_

#include <cstdint>

namespace quib {

// The glyph of byte on a PC screen. 0x00 is a blank (U+0020); 0x01..0x1F and 0x7F are the
// PC's symbol glyphs, never control codes, so no byte can act on a terminal when shown.
char32_t Cp437Glyph(std::uint8_t byte);

// A printable ASCII character (0x20..0x7E) that stands in for the glyph: the byte itself for
// 0x20..0x7E, a look-alike where one exists (accented letters, box lines, shades), else '?'.
char Cp437Ascii(std::uint8_t byte);

}  // namespace quib

#endif  // QUIB_CHALLENGE_CP437_H_
