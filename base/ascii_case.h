// Names matched without regard to case, as Windows matches file names and as the toolbox matches
// field names: ASCII letters only, whatever the C library's locale (bytes 0x80..0xFF stay as
// they are, so a UTF-8 name never matches another by accident).
#ifndef QUIB_BASE_ASCII_CASE_H_
#define QUIB_BASE_ASCII_CASE_H_

#include <string_view>

namespace quib {

// c with A..Z made a..z; every other byte unchanged.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// a and b of one length, equal once AsciiLower is applied to each byte.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// text begins with prefix, ignoring ASCII case.
constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace quib

#endif  // QUIB_BASE_ASCII_CASE_H_
