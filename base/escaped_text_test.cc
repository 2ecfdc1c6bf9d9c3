// What a file name or campaign bytes look like on a terminal: no byte that a terminal takes as
// a control reaches it; printable text, UTF-8 in names included, stays readable.
#include "base/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/status.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

// Any byte, printable or not: a backslash, x and two upper-case hex digits.
TEST(EscapedTextTest, AByteAsHexHasTwoUpperCaseDigits) {
  const struct {
    std::uint8_t b;
    const char* escaped;
  } cases[] = {{0x00, "\\x00"}, {0x07, "\\x07"}, {0x1B, "\\x1B"}, {'A', "\\x41"},
               {0x7F, "\\x7F"}, {0xAB, "\\xAB"}, {0xFF, "\\xFF"}};
  for (const auto& c : cases) EXPECT_EQ(HexEscaped(c.b), c.escaped) << int{c.b};
}

TEST(EscapedTextTest, NamesKeepPrintableTextAndEscapeControls) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"camp.chl", "camp.chl"},
      {"my camp's.chl", "my camp's.chl"},
      {"\x1b]0;owned\x07x.chl", "\\x1B]0;owned\\x07x.chl"},  // a title-setting sequence
      {std::string("a\0b", 3), "a\\x00b"},
      {"line\nbreak\r\t\x7f", "line\\x0Abreak\\x0D\\x09\\x7F"},
      {"caf\xc3\xa9.chl", "caf\xc3\xa9.chl"},                      // U+00E9
      {"\xe2\x82\xac\xf0\x9f\x8e\xae", "\xe2\x82\xac\xf0\x9f\x8e\xae"},  // U+20AC, U+1F3AE
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},                         // U+009B: CSI in UTF-8
      {"\xc2\xa0", "\xc2\xa0"},                                    // U+00A0, the first kept
      {"\x9b" "2J", "\\x9B2J"},                                    // a lone C1 byte
      {"camp\xff\xfe.chl", "camp\\xFF\\xFE.chl"},                  // no UTF-8
      {"\xc3", "\\xC3"},                                           // cut short at the end
      {"\xc3(", "\\xC3("},                                         // a bad continuation
      {"\xc0\xaf", "\\xC0\\xAF"},                                  // overlong '/'
      {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},                         // overlong, three bytes
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                         // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                // past U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(EscapedBytes(c.name));
    EXPECT_EQ(EscapedName(c.name), c.shown);
    EXPECT_EQ(QuotedName(c.name, CommandShell::kPosix), "'" + c.shown + "'");
  }
}

// A backslash in a name is doubled, so that it cannot pass for an escape, except on Windows,
// where it separates folders and no name holds one.
TEST(EscapedTextTest, ABackslashInANameIsDoubledUnlessItSeparatesFolders) {
#ifdef _WIN32
  EXPECT_EQ(EscapedName("games\\qbst.exe"), "games\\qbst.exe");
  EXPECT_EQ(EscapedName("games\\\x1b.chl"), "games\\\\x1B.chl");
#else
  EXPECT_EQ(EscapedName("a\\b"), "a\\\\b");
#endif
}

// A line names a file as the user's shell takes it: a POSIX shell's lines keep their single
// quotes whatever the name; cmd.exe's have double quotes only where the name needs them, and
// never a single quote, which is a letter to cmd.exe.
TEST(EscapedTextTest, ANameIsQuotedAsTheShellTakesIt) {
  const struct {
    std::string name;
    const char* posix;
    const char* cmd;
  } cases[] = {
      {"camp.chl", "'camp.chl'", "camp.chl"},
      {"games/qbst.exe", "'games/qbst.exe'", "games/qbst.exe"},
      {"C:qbst.exe", "'C:qbst.exe'", "C:qbst.exe"},
      {"My Campaign.chl", "'My Campaign.chl'", "\"My Campaign.chl\""},
      {"it's.chl", "'it's.chl'", "it's.chl"},
      {"a&b.chl", "'a&b.chl'", "\"a&b.chl\""},
      {"100%.chl", "'100%.chl'", "\"100%.chl\""},
      {"x,y.chl", "'x,y.chl'", "\"x,y.chl\""},
      {"Gr\xC3\xB6\xC3\x9F" "e.chl", "'Gr\xC3\xB6\xC3\x9F" "e.chl'",
       "Gr\xC3\xB6\xC3\x9F" "e.chl"},
      {"", "''", "\"\""},
      // The name as shown is what is quoted: an escape is plain text to cmd.exe.
      {"a\x1B.chl", "'a\\x1B.chl'", "a\\x1B.chl"},
      {"a\x1B b.chl", "'a\\x1B b.chl'", "\"a\\x1B b.chl\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(EscapedBytes(c.name));
    EXPECT_EQ(QuotedName(c.name, CommandShell::kPosix), c.posix);
    EXPECT_EQ(QuotedName(c.name, CommandShell::kCmd), c.cmd);
    EXPECT_EQ(QuotedName(c.name), SystemShell() == CommandShell::kCmd ? c.cmd : c.posix);
    // The mark on each side, as the kept edits' line puts it around a name and its number.
    for (const CommandShell shell : {CommandShell::kPosix, CommandShell::kCmd}) {
      const std::string quoted = QuotedName(c.name, shell);
      const std::string_view quote = NameQuote(c.name, shell);
      if (!c.name.empty()) EXPECT_EQ(NameQuote(c.name + ".save.12", shell), quote);
      EXPECT_EQ(std::string(quote) + EscapedName(c.name) + std::string(quote), quoted);
    }
  }
}

TEST(EscapedTextTest, CampaignBytesKeepOnlyPrintableAscii) {
  EXPECT_EQ(EscapedBytes("MISSION 1"), "MISSION 1");
  EXPECT_EQ(EscapedBytes("\\"), "\\\\");
  EXPECT_EQ(EscapedBytes("caf\xc3\xa9\x01\xff"), "caf\\xC3\\xA9\\x01\\xFF");
}

TEST(EscapedTextTest, TheFileErrorLineShowsTheNameEscaped) {
  const Status status =
      Status::FromErrno(OnThisSystem(2)).In("open", "\x1b[2Jcamp.chl", " for reading");
  EXPECT_EQ(status.message, OnThisSystem("cannot open " + Quoted("\\x1B[2Jcamp.chl") +
                                         " for reading: No such file or directory (error 2)"));
}

}  // namespace
}  // namespace quib
