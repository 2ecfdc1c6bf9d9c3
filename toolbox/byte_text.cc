/*
 * Converts between stored bytes and UTF-8 text, one character for each byte. Both directions come
 * in two mappings: the byte's own number as the code point, or the glyph code page 437 draws for
 * it. The two readers share DecodeText and hand it only their mapping and the end of a message, so
 * both count positions alike. The last functions shorten and escape text for messages.
 */
#include "toolbox/byte_text.h"

#include <cstdio>
#include <optional>

#include "base/cp437.h"
#include "base/escaped_text.h"
#include "base/utf8.h"

namespace quib {

std::string BytesAsText(ConstBytes bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += EncodeUtf8(b);
  return text;
}

namespace {

// Reads text one character at a time into bytes, each through byte_of (none: no byte stands for
// it, and no_byte says why); false with *error set at the first character that fails.
template <typename ByteOf>
bool DecodeText(std::string_view text, std::vector<std::uint8_t>* bytes, std::string* error,
                ByteOf byte_of, const char* no_byte) {
  // After a failure bytes holds the characters read so far, and its size gives the place of the
  // bad one: "caf" and a bare 0xE9 leave 3, so position 4.
  bytes->clear();
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    // A length of 0 means no valid UTF-8 at i; returning then also keeps the loop from standing
    // still.
    const std::size_t length = DecodeUtf8(text, i, &code);
    if (length == 0) {
      char hex[8];
      // Without the inner cast, a signed char holding 0xE9 would widen to 0xFFFFFFE9.
      std::snprintf(hex, sizeof hex, "0x%02X",
                    static_cast<unsigned>(static_cast<std::uint8_t>(text[i])));
      *error = "the byte " + std::string(hex) + " at position " +
               std::to_string(bytes->size() + 1) + " is no UTF-8";
      return false;
    }
    const std::optional<std::uint8_t> byte = byte_of(code);
    if (!byte) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      *error = "character " + std::string(hex) + " at position " +
               std::to_string(bytes->size() + 1) + " " + no_byte;
      return false;
    }
    bytes->push_back(*byte);
    i += length;
  }
  return true;
}

}  // namespace

bool TextAsBytes(std::string_view text, std::vector<std::uint8_t>* bytes, std::string* error) {
  return DecodeText(
      text, bytes, error,
      [](char32_t code) -> std::optional<std::uint8_t> {
        if (code > 0xFF) return std::nullopt;
        return static_cast<std::uint8_t>(code);
      },
      "stands for no byte (only U+0000 to U+00FF do)");
}

char32_t ScreenCharacter(std::uint8_t b) { return b == 0 ? U'\0' : Cp437Glyph(b); }

std::string BytesAsScreenText(ConstBytes bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += EncodeUtf8(ScreenCharacter(b));
  return text;
}

bool ScreenTextAsBytes(std::string_view text, std::vector<std::uint8_t>* bytes,
                       std::string* error) {
  return DecodeText(
      text, bytes, error,
      [](char32_t code) -> std::optional<std::uint8_t> {
        // Comes before the glyph lookup, so U+001B gives 0x1B, while a glyph such as ☺ goes to
        // Cp437Byte and gives 0x01.
        if (code < 0x20 || code == 0x7F) return static_cast<std::uint8_t>(code);
        return Cp437Byte(code);
      },
      "is drawn by no byte of code page 437, the screens' characters");
}

std::string Excerpt(std::string_view text, std::size_t limit, Quotes quotes) {
  const bool quoted = quotes == Quotes::kAround;
  std::string shown;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    std::string one;
    if (quoted && (b == '"' || b == '\\')) {
      one = {'\\', static_cast<char>(b)};
    } else if (b >= 0x20 && b <= 0x7E) {
      one = std::string(1, static_cast<char>(b));
    } else {
      one = HexEscaped(b);
    }
    // Tests the whole escaped form, so none is cut in half: with limit 5, "abcd" and a newline
    // stop after abcd.
    if (shown.size() + one.size() > limit) break;  // bounded by what is shown, not bytes read
    shown += one;
  }
  std::string out = quoted ? "\"" + shown + "\"" : shown;
  if (i < text.size()) out += "...";
  return out;
}

std::string QuotedCharacter(char32_t code) {
  const std::string text = EncodeUtf8(code);
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == '"' || code == '\\') {
    // Escapes by UTF-8 byte, not by code point: U+0085 shows as \xC2\x85.
    return Excerpt(text);
  }
  return "\"" + text + "\"";
}

}  // namespace quib
