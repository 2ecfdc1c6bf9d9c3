// A field's bytes as text, one character per byte: the one conversion between what a user
// types or reads and the stored bytes (the JSON form's, `quibchl set`'s, copy's messages and the
// report's: code page 437 in UTF-8), the older JSON forms' (byte b the character U+00bb), and
// the short, escaped excerpt of any text that a message quotes instead of the text itself.
#ifndef QUIB_TOOLBOX_BYTE_TEXT_H_
#define QUIB_TOOLBOX_BYTE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// Byte b becomes the character U+00bb in UTF-8 (the JSON forms before "quibstrike challenge 3").
std::string BytesAsText(ConstBytes bytes);

// The inverse of BytesAsText for well-formed UTF-8. False, with *error set, for bytes that are
// no UTF-8 or a character above U+00FF; *error names the character and its place from 1.
bool TextAsBytes(std::string_view text, std::vector<std::uint8_t>* bytes, std::string* error);

// The character that stands for byte b as the screens show it (code page 437,
// base/cp437.h), as the JSON form holds texts since "quibstrike challenge 3": the
// character of its glyph (0x99 is U+00D6, Ö), but U+0000 for 0x00 (its glyph is a blank, as the
// space's).
char32_t ScreenCharacter(std::uint8_t b);

// The bytes as ScreenCharacter has them, in UTF-8.
std::string BytesAsScreenText(ConstBytes bytes);

// The inverse of BytesAsScreenText for well-formed UTF-8: each character the byte of its glyph,
// a control character (U+0000..U+001F, U+007F, as a JSON escape writes them) the byte of its
// code. False, with *error set, for bytes that are no UTF-8 or a character no byte draws.
bool ScreenTextAsBytes(std::string_view text, std::vector<std::uint8_t>* bytes,
                       std::string* error);

// text in double quotes for a message: printable ASCII as itself (" and \ escaped by a
// backslash), every other byte as \xNN; cut off, with "..." added, before the first byte whose
// shown form would take it past `limit` characters between the quotes (an escaped byte takes
// two or four), so that the shown length is bounded whatever the bytes.
// Unquoted, the same without the quotes and with " and \ as themselves.
enum class Quotes { kAround, kNone };
std::string Excerpt(std::string_view text, std::size_t limit = 40, Quotes quotes = Quotes::kAround);

// One character in double quotes for a message that names it (one the user typed, or the one
// ScreenCharacter has for a byte): itself in UTF-8, " and \ after a backslash, but a control
// character (U+0000..U+001F, U+007F..U+009F) as \xNN of its UTF-8 bytes, as Excerpt shows it.
std::string QuotedCharacter(char32_t code);

}  // namespace quib

#endif  // QUIB_TOOLBOX_BYTE_TEXT_H_
