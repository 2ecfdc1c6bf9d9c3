#include "base/escaped_text.h"

#include <cstdint>

#include "base/folder_separator.h"
#include "base/utf8.h"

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
// four bytes, U+00A0 and above); 0 when there is none.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
  char32_t code = 0;
  const std::size_t length = DecodeUtf8(text, at, &code);
  if (length < 2) return 0;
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

namespace {

std::string_view QuoteOfShown(const std::string& shown, CommandShell shell) {
  if (shell == CommandShell::kPosix) return "'";
  return ShellWord(shown, shell) == shown ? "" : "\"";
}

}  // namespace

std::string_view NameQuote(std::string_view name, CommandShell shell) {
  return QuoteOfShown(EscapedName(name), shell);
}

std::string QuotedName(std::string_view name, CommandShell shell) {
  const std::string shown = EscapedName(name);
  const std::string_view quote = QuoteOfShown(shown, shell);
  std::string quoted(quote);
  quoted += shown;
  quoted += quote;
  return quoted;
}

}  // namespace quib
