// Bytes made safe to show on a terminal: control bytes (escape sequences among them) and
// bytes outside printable text shown as \xHH, a backslash as two, the rest as it is.
#ifndef QUIB_BASE_ESCAPED_TEXT_H_
#define QUIB_BASE_ESCAPED_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/shell_word.h"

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

// How every line names a file, for the user to type in shell (by default the system's:
// base/shell_word.h): EscapedName(name), for a POSIX shell between single quotes whatever its
// characters ('camp.chl', 'My Campaign.chl'); for cmd.exe as ShellWord has it, bare where no
// character means anything to cmd.exe (camp.chl), else between double quotes
// ("My Campaign.chl").
std::string QuotedName(std::string_view name, CommandShell shell = SystemShell());

// The mark QuotedName puts on each side of name: "'" for a POSIX shell; for cmd.exe "\"" or ""
// (none). A tail of ASCII letters, digits and dots (".save.2") added to a name that is not
// empty never changes it.
std::string_view NameQuote(std::string_view name, CommandShell shell = SystemShell());

}  // namespace quib

#endif  // QUIB_BASE_ESCAPED_TEXT_H_
