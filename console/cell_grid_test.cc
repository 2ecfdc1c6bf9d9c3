/*
 * Checks the grid's cursor, wrapping and scrolling rules by writing through a ScriptedConsole and
 * reading back rows, cells and the cursor. Row and Screen turn NUL cells into blanks and drop
 * trailing ones, so Cell is used where the stored byte itself matters. The last test turns to the
 * keyboard side: the order of scripted keys and the cursor position kept for each read.
 */
#include "testing/scripted_console.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

TEST(CellGridTest, StartsBlankWithTheCursorTopLeft) {
  ScriptedConsole console;
  // Each of the 25 rows comes back empty, leaving the 24 line breaks that join them.
  EXPECT_EQ(console.Screen(), std::string(24, '\n'));
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.Clears(), 0);
}

TEST(CellGridTest, WriteLeavesTheCursorJustAfterTheTextWithoutEndingTheLine) {
  ScriptedConsole console;
  console.MoveTo(10, 4);
  console.Write("abc");
  EXPECT_EQ(console.Row(4), std::string(9, ' ') + "abc");
  // Three bytes from column 10 fill 10 to 12, so the cursor rests at 13.
  EXPECT_EQ(console.CursorColumn(), 13);
  EXPECT_EQ(console.CursorRow(), 4);
  console.WriteChar('d');
  console.WriteInt(-42);
  EXPECT_EQ(console.Row(4), std::string(9, ' ') + "abcd-42");
  EXPECT_EQ(console.CursorColumn(), 17);
}

TEST(CellGridTest, WriteIntHasNoLeadingBlanksOrZeros) {
  // The smallest value is spelled as a subtraction because 2147483648 does not fit a 32-bit int.
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {25, "25"}, {-1, "-1"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.WriteInt(c.value);
    EXPECT_EQ(console.Row(1), c.text);
    EXPECT_EQ(console.CursorColumn(), 1 + static_cast<int>(std::string(c.text).size()));
  }
}

TEST(CellGridTest, EndLineGoesToColumnOneOfTheNextRow) {
  ScriptedConsole console;
  console.MoveTo(30, 7);
  console.Write("x");
  console.EndLine();
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 8);
  EXPECT_EQ(console.Row(7), std::string(29, ' ') + "x");  // nothing else written
  EXPECT_EQ(console.Row(8), "");
}

TEST(CellGridTest, NulShowsAsABlankButStaysNulInTheCell) {
  ScriptedConsole console;
  // The length is given because a plain C string would end at the NUL.
  console.Write(std::string("a\0b", 3));
  console.WriteChar(0);
  console.WriteChar('c');
  EXPECT_EQ(console.Row(1), "a b c");
  EXPECT_EQ(console.Cell(2, 1), 0);
  EXPECT_EQ(console.Cell(4, 1), 0);
  EXPECT_EQ(console.CursorColumn(), 6);
}

TEST(CellGridTest, BytesAboveAsciiAreKeptAsTheyAre) {
  ScriptedConsole console;
  // The escape sequence is stored byte by byte and not obeyed; its four bytes put 0xff in column
  // 5.
  console.Write("\x1b[2J\xff");
  EXPECT_EQ(console.Cell(1, 1), 0x1b);
  EXPECT_EQ(console.Cell(2, 1), '[');
  EXPECT_EQ(console.Cell(5, 1), 0xff);
}

TEST(CellGridTest, WritingPastColumn80GoesOnAtColumnOneOfTheNextRow) {
  ScriptedConsole console;
  console.MoveTo(79, 3);
  console.Write("abc");
  EXPECT_EQ(console.Cell(79, 3), 'a');
  EXPECT_EQ(console.Cell(80, 3), 'b');
  EXPECT_EQ(console.Cell(1, 4), 'c');
  EXPECT_EQ(console.CursorColumn(), 2);
  EXPECT_EQ(console.CursorRow(), 4);

  console.MoveTo(80, 5);
  console.WriteChar('z');  // the last cell of a row moves the cursor to the next row
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 6);
}

TEST(CellGridTest, EndingTheLastRowScrollsEverythingUpOneRow) {
  ScriptedConsole console;
  console.MoveTo(1, 1);
  console.Write("top");
  console.MoveTo(5, 2);
  console.Write("second");
  console.MoveTo(1, 25);
  console.Write("bottom");
  console.EndLine();
  // Text written from column 5 keeps four blanks in front, since only trailing ones are dropped.
  EXPECT_EQ(console.Row(1), "    second");
  EXPECT_EQ(console.Row(24), "bottom");
  EXPECT_EQ(console.Row(25), "");
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST(CellGridTest, FillingTheBottomRightCellScrolls) {
  ScriptedConsole console;
  console.Write("top");
  console.MoveTo(79, 25);
  // The b fills the last cell, and storing it scrolls at once, so both bytes are found in row 24.
  console.Write("ab");
  EXPECT_EQ(console.Row(1), "");
  EXPECT_EQ(console.Cell(79, 24), 'a');
  EXPECT_EQ(console.Cell(80, 24), 'b');
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST(CellGridTest, ClearBlanksEveryCellAndHomesTheCursor) {
  ScriptedConsole console;
  for (int row = 1; row <= kScreenRows; ++row) {
    console.MoveTo(1, row);
    // One column short of the width: a full last row would wrap and scroll the grid during the
    // setup.
    console.Write(std::string(kScreenColumns - 1, '#'));
  }
  console.MoveTo(40, 12);
  console.Clear();
  EXPECT_EQ(console.Screen(), std::string(24, '\n'));
  EXPECT_EQ(console.Cell(80, 25), 0);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.Clears(), 1);
}

TEST(CellGridTest, KeysComeInScriptOrderAndTheirReadPositionsAreKept) {
  ScriptedConsole console;
  console.Keys("6");
  console.Special(kScanUp);
  console.Key(kKeyEnter);
  console.MoveTo(20, 23);
  EXPECT_EQ(console.ReadKey(), '6');
  console.MoveTo(49, 24);
  EXPECT_EQ(console.ReadKey(), kKeyExtended);
  EXPECT_EQ(console.ReadKey(), kScanUp);
  EXPECT_EQ(console.ReadKey(), kKeyEnter);
  EXPECT_EQ(console.KeysLeft(), 0u);
  // A special key takes two reads, so three keys give four positions; the last three share (49,
  // 24) because the cursor did not move between them.
  const std::vector<std::pair<int, int>> expected = {{20, 23}, {49, 24}, {49, 24}, {49, 24}};
  EXPECT_EQ(console.ReadPositions(), expected);
  EXPECT_THROW(console.ReadKey(), KeyboardClosed);
}

}  // namespace
}  // namespace quib
