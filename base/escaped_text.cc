#include "base/escaped_text.h"

#include <cstdint>

#include "base/file_system.h"

namespace quib {
namespace {

void AppendHex(std::uint8_t b, std::string* out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kDigits[b >> 4];
  *out += kDigits[b & 0x0F];
}

void AppendAscii(std::uint8_t b, std::string* out) {
  if (b == '\\') {
    *out += "\\\\";
  } else if (b >= 0x20 && b <= 0x7E) {
    *out += static_cast<char>(b);
  } else {
    AppendHex(b, out);
  }
}

// The length of the well-formed UTF-8 sequence of a printable character at text[at] (two to
// four bytes, U+00A0 and above, no surrogate, no overlong form); 0 when there is none.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  if (code < 0xA0) return 0;  // the C1 controls: a terminal may take U+009B for CSI
  return length;
}

}  // namespace

std::string HexEscaped(std::uint8_t b) {
  std::string out;
  AppendHex(b, &out);
  return out;
}

std::string EscapedBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) AppendAscii(static_cast<std::uint8_t>(c), &out);
  return out;
}

std::string EscapedName(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    if (const std::size_t length = PrintableSequence(name, at); length != 0) {
      out.append(name.substr(at, length));
      at += length;
    } else if (name[at] == '\\' && BackslashSeparatesFolders()) {
      out += '\\';  // a separator, never a name's own byte: no escape to tell apart
      ++at;
    } else {
      AppendAscii(static_cast<std::uint8_t>(name[at]), &out);
      ++at;
    }
  }
  return out;
}

std::string QuotedName(std::string_view name) {
  std::string quoted(1, '\'');
  quoted += EscapedName(name);
  quoted += '\'';
  return quoted;
}

}  // namespace quib
