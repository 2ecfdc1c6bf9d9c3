// UTF-8 read one character at a time: the one decoder behind escaped file names, the JSON
// form's texts, names drawn on the PC screen and text written to a Windows console.
#ifndef QUIB_BASE_UTF8_H_
#define QUIB_BASE_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quib {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[at] (at <
// text.size()), its code point in *code; 0 where none starts there: a byte that leads no
// sequence, a sequence cut short, an overlong form, a surrogate or a code past U+10FFFF.
inline std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* code) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  *code = value;
  return length;
}

// code (at most U+10FFFF, no surrogate) in UTF-8.
inline std::string EncodeUtf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// As much of text from *at as fits in out, as UTF-16 (a character past U+FFFF as its surrogate
// pair): each well-formed character as itself, each byte that starts none as U+FFFD. No
// character is split: out.size() >= 2 always takes one. *at moves past what was converted; the
// number of units put in out comes back. Allocates nothing (a way out may call it).
inline std::size_t Utf16Piece(std::string_view text, std::size_t* at, std::span<char16_t> out) {
  std::size_t units = 0;
  while (*at < text.size()) {
    char32_t code = 0;
    std::size_t length = DecodeUtf8(text, *at, &code);
    if (length == 0) {
      code = 0xFFFD;
      length = 1;
    }
    const std::size_t need = code > 0xFFFF ? 2 : 1;
    if (out.size() - units < need) break;
    if (need == 2) {
      out[units++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out[units++] = static_cast<char16_t>(code);
    }
    *at += length;
  }
  return units;
}

}  // namespace quib

#endif  // QUIB_BASE_UTF8_H_
