#include "toolbox/byte_text.h"

#include <cstdio>

#include "base/escaped_text.h"

namespace quib {

std::string BytesAsText(ConstBytes bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

bool TextAsBytes(std::string_view text, std::vector<std::uint8_t>* bytes, std::string* error) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                                         : lead >= 0xE0 && lead < 0xF0 ? 3
                                         : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = i + k < text.size() ? static_cast<std::uint8_t>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and codes past U+10FFFF are no UTF-8 either.
    if (length == 0 || (length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(lead));
      *error = "the byte " + std::string(hex) + " at position " +
               std::to_string(bytes->size() + 1) + " is no UTF-8";
      return false;
    }
    if (code > 0xFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      *error = "character " + std::string(hex) + " at position " +
               std::to_string(bytes->size() + 1) + " stands for no byte (only U+0000 to U+00FF do)";
      return false;
    }
    bytes->push_back(static_cast<std::uint8_t>(code));
    i += length;
  }
  return true;
}

std::string Excerpt(std::string_view text, std::size_t limit, Quotes quotes) {
  const bool quoted = quotes == Quotes::kAround;
  std::string out = quoted ? "\"" : "";
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (quoted && (b == '"' || b == '\\')) {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += HexEscaped(b);
    }
  }
  if (quoted) out += '"';
  if (text.size() > limit) out += "...";
  return out;
}

}  // namespace quib
