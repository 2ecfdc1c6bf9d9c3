#include "editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/scripted_console.h"

namespace quib {
namespace {

using namespace std::string_view_literals;
using Positions = std::vector<std::pair<int, int>>;

// The fields below sit where the text screens put them: character p in column 29 + p, row 5,
// drawn by the caller behind a label whose last cell (column 29) holds ':'.
constexpr int kBase = 29;
constexpr int kRow = 5;

ConstBytes AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Draws the label end and the field as a screen would, then runs EditLine on the keys.
std::string Edit(ScriptedConsole& console, int max_length, std::string_view field,
                 std::string_view keys) {
  console.MoveTo(kBase, kRow);
  console.WriteChar(':');
  console.Write(field);
  console.Keys(keys);
  std::string result = EditLine(console, max_length, kBase, kRow, AsBytes(field));
  EXPECT_EQ(console.KeysLeft(), 0u) << "every key is read, Enter last";
  EXPECT_EQ(console.Cell(kBase, kRow), ':') << "nothing is written left of the field";
  return result;
}

// The screen cells of columns [first, first + count) on the field's row.
std::string Cells(const ScriptedConsole& console, int first, int count) {
  std::string cells;
  for (int column = first; column < first + count; ++column) {
    cells.push_back(static_cast<char>(console.Cell(column, kRow)));
  }
  return cells;
}

TEST(EditLineTest, CursorStartsBehindTheLastNonSpace) {
  struct Case {
    const char* name;
    int max_length;
    std::string_view field;
    int column;  // where the first key is read
  };
  const Case cases[] = {
      {"all blank", 8, "        \0"sv, 30},
      {"full", 8, "TEAMNAME          "sv, 38},
      {"two words", 10, "AB  CD    "sv, 36},
      {"a NUL is not blank", 8, "AB\0     \0"sv, 33},
      {"the byte behind the field is not looked at", 8, "        X"sv, 30},
      {"a line of 30", 30, "MISSION 1...                  \0"sv, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    Edit(console, c.max_length, c.field, "\r");
    EXPECT_EQ(console.ReadPositions(), (Positions{{c.column, kRow}}));
  }
}

TEST(EditLineTest, EnterAloneReturnsTheFieldUpperCased) {
  ScriptedConsole console;
  // Small letters come back as capitals; a comma, a brace, control and high bytes as they are.
  EXPECT_EQ(Edit(console, 8, "qu,{\x01\xe9  \0"sv, "\r"), "QU,{\x01\xe9  "sv);
  EXPECT_EQ(console.ReadPositions(), (Positions{{36, kRow}}));
}

TEST(EditLineTest, TypingAppendsAsTypedAndReturnsCapitals) {
  ScriptedConsole console;
  EXPECT_EQ(Edit(console, 8, "HI      \0"sv, "yo\r"), "HIYO    ");
  EXPECT_EQ(console.ReadPositions(), (Positions{{32, kRow}, {33, kRow}, {34, kRow}}));
  // The screen keeps the small letters until the caller redraws.
  EXPECT_EQ(Cells(console, 30, 9), "HIyo    \0"sv);
}

TEST(EditLineTest, TypingIntoTheLastPositionFillsTheField) {
  ScriptedConsole console;
  EXPECT_EQ(Edit(console, 8, "ABCDEFG \0"sv, "H I\r"), "ABCDEFGH");
  EXPECT_EQ(console.ReadPositions(),
            (Positions{{37, kRow}, {38, kRow}, {38, kRow}, {38, kRow}}));
  EXPECT_EQ(Cells(console, 30, 9), "ABCDEFGH\0"sv) << "the terminator's cell is not written";
}

TEST(EditLineTest, FullFieldTakesNothingUntilBackspace) {
  ScriptedConsole console;
  EXPECT_EQ(Edit(console, 8, "TEAMNAME"sv, "X\bz\r"), "TEAMNAMZ");
  EXPECT_EQ(console.ReadPositions(), (Positions{{38, kRow}, {38, kRow}, {37, kRow}, {38, kRow}}));
  EXPECT_EQ(Cells(console, 30, 8), "TEAMNAMz");
}

TEST(EditLineTest, BackspaceAtTheFirstPositionDoesNothing) {
  ScriptedConsole console;
  EXPECT_EQ(Edit(console, 8, "        \0"sv, "\b\r"), "        ");
  EXPECT_EQ(console.ReadPositions(), (Positions{{30, kRow}, {30, kRow}}));
}

TEST(EditLineTest, BackspaceAtTheSecondPositionBlanksTheFirst) {
  ScriptedConsole console;
  EXPECT_EQ(Edit(console, 8, "A       \0"sv, "\b\r"), "        ");
  EXPECT_EQ(console.ReadPositions(), (Positions{{31, kRow}, {30, kRow}}));
  EXPECT_EQ(Cells(console, 30, 2), "  ");
}

TEST(EditLineTest, BackspaceErasesWordsAndTheBlanksBetweenThem) {
  ScriptedConsole console;
  EXPECT_EQ(Edit(console, 8, "AB  CD  \0"sv, "\b\b\b\b\bx\r"), "AX      ");
  EXPECT_EQ(console.ReadPositions(), (Positions{{36, kRow}, {35, kRow}, {34, kRow}, {33, kRow},
                                                {32, kRow}, {31, kRow}, {32, kRow}}));
  EXPECT_EQ(Cells(console, 30, 8), "Ax      ");
}

TEST(EditLineTest, RefusedCodesAndSpecialKeysDoNothing) {
  ScriptedConsole console;
  // Refused printable, Esc, Tab, delete, high bytes; then Up (0, 'H'), Down (0, 'P') and
  // Delete (0, 'S'), whose scan codes are typable letters and must be consumed with the 0.
  const std::string_view keys = ",#;[`~\x1b\t\x7f\x80\xff\0H\0P\0Sa\r"sv;
  EXPECT_EQ(Edit(console, 8, "        \0"sv, keys), "A       ");
  Positions expected(18, {30, kRow});  // 11 refused codes, 3 special keys of 2, then a
  expected.push_back({31, kRow});
  EXPECT_EQ(console.ReadPositions(), expected);
  EXPECT_EQ(Cells(console, 30, 3), "a  ");
}

TEST(EditLineTest, EveryCodeTypedIntoAnEmptyField) {
  for (int code = 1; code <= 0xFF; ++code) {
    if (code == '\b' || code == '\r') continue;
    ScriptedConsole console;
    const std::string keys = {static_cast<char>(code), '\r'};
    std::string expected = "    ";
    if (IsAllowedChar(static_cast<std::uint8_t>(code))) {  // pinned by hand in text_fields_test
      expected[0] = static_cast<char>(code >= 'a' && code <= 'z' ? code - 0x20 : code);
    }
    EXPECT_EQ(Edit(console, 4, "    ", keys), expected) << "code 0x" << std::hex << code;
  }
}

TEST(EditLineTest, BytesBehindMaxLengthAreNeitherShownNorReturned) {
  ScriptedConsole console;
  // TeamName with characters 9..18 written by another program.
  EXPECT_EQ(Edit(console, 8, "TEAMNAMEabcdefghij"sv, "\b\bxy\r"), "TEAMNAXY");
  EXPECT_EQ(Cells(console, 30, 18), "TEAMNAxyabcdefghij");
}

}  // namespace
}  // namespace quib
