// Bytes made safe to show on a terminal: control bytes (escape sequences among them) and
// bytes outside printable text shown as \xHH, a backslash as two, the rest as it is.
#ifndef QUIB_BASE_ESCAPED_TEXT_H_
#define QUIB_BASE_ESCAPED_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quib {

// Byte b as \xHH (upper-case hex): how every line writes a byte it does not show as itself.
std::string HexEscaped(std::uint8_t b);

// Every byte that is no printable ASCII (0x20..0x7E) as \xHH (upper-case hex), a backslash as
// \\: campaign bytes, whose 0x80..0xFF are PC glyphs, never the terminal's own text.
std::string EscapedBytes(std::string_view bytes);

// A file name for an error line: as EscapedBytes, except that well-formed UTF-8 of printable
// characters (U+00A0 and above) stays as it is; C1 controls (U+0080..U+009F) and bytes that
// are no UTF-8 are escaped byte by byte. Where a backslash separates folders (Windows), it stays
// as it is.
std::string EscapedName(std::string_view name);

// EscapedName(name) between single quotes: how every line names a file.
std::string QuotedName(std::string_view name);

}  // namespace quib

#endif  // QUIB_BASE_ESCAPED_TEXT_H_
