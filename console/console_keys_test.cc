/*
 * Feeds hand-made key events to AppendConsoleKeyCodes and compares the codes that come out. A
 * table covers plain characters, special keys, modifiers, releases and repeats, one event per
 * case. A second test sends two events into one vector to check that codes collect in order.
 */
#include "console/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace quib {
namespace {

// One table row: what names the case in a failure message, and empty codes mean the event must
// give nothing.
struct KeyCase {
  const char* what;
  ConsoleKeyEvent event;
  std::vector<std::uint8_t> codes;
};

// A single key press, as key_down and repeat keep their defaults. The scan value is only carried
// along: the expected scan codes come from the virtual key.
ConsoleKeyEvent Press(std::uint16_t vk, std::uint16_t scan, char16_t c, std::uint32_t state = 0) {
  ConsoleKeyEvent e;
  e.virtual_key = vk;
  e.scan = scan;
  e.character = c;
  e.control_state = state;
  return e;
}

// Key events as a Windows console (and Wine) delivers them, with the codes of the PC keyboard
// the terminal console gives for the same keys.
TEST(ConsoleKeysTest, EventsGiveTheTerminalsCodes) {
  ConsoleKeyEvent released = Press('A', 30, u'a');
  released.key_down = false;
  ConsoleKeyEvent held = Press('X', 45, u'x');
  held.repeat = 3;
  // Up carries 0x0100, which is none of the bits the decoding tests, so it still counts as
  // unmodified. F10 gives 59 + (0x79 - 0x70) = 68, and F11 lies one past the accepted range. AltGr
  // sets Alt and Ctrl together, which skips the Alt branch and lets the character through.
  const KeyCase cases[] = {
      {"a letter", Press('A', 30, u'a'), {'a'}},
      {"a capital", Press('A', 30, u'A', kShiftPressed), {'A'}},
      {"a digit", Press('6', 7, u'6'), {'6'}},
      {"a blank", Press(0x20, 57, u' '), {' '}},
      {"Tab", Press(0x09, 15, u'\t'), {9}},
      {"Ctrl+S is a plain key", Press('S', 31, u'\x13', kLeftCtrlPressed), {0x13}},
      {"Ctrl+J is Enter", Press('J', 36, u'\n', kLeftCtrlPressed), {kKeyEnter}},
      {"Enter", Press(0x0D, 28, u'\r'), {kKeyEnter}},
      {"Backspace", Press(0x08, 14, u'\b'), {kKeyBackspace}},
      {"Esc with its character", Press(0x1B, 1, u'\x1b'), {kKeyEsc}},
      {"Esc with character 0 (Wine)", Press(0x1B, 1, 0), {kKeyEsc}},
      {"Up", Press(0x26, 72, 0, 0x0100), {0, 72}},
      {"Down", Press(0x28, 80, 0), {0, 80}},
      {"Left", Press(0x25, 75, 0), {0, 75}},
      {"Right", Press(0x27, 77, 0), {0, 77}},
      {"PgUp", Press(0x21, 73, 0), {0, 73}},
      {"PgDn", Press(0x22, 81, 0), {0, 81}},
      {"Home", Press(0x24, 71, 0), {0, 71}},
      {"End", Press(0x23, 79, 0), {0, 79}},
      {"Insert", Press(0x2D, 82, 0), {0, 82}},
      {"Delete", Press(0x2E, 83, 0), {0, 83}},
      {"F1", Press(0x70, 59, 0), {0, 59}},
      {"F10", Press(0x79, 68, 0), {0, 68}},
      {"F11 has no code", Press(0x7A, 87, 0), {}},
      {"Shift+Up is dropped", Press(0x26, 72, 0, kShiftPressed), {}},
      {"Ctrl+PgDn is dropped", Press(0x22, 81, 0, kRightCtrlPressed), {}},
      {"keypad 8 with Num Lock is its digit", Press(0x68, 72, u'8'), {'8'}},
      {"Alt+N", Press('N', 49, u'n', kLeftAltPressed), {0, 49}},
      {"Alt+Shift+A", Press('A', 30, u'A', kRightAltPressed | kShiftPressed), {0, 30}},
      {"Alt+Z", Press('Z', 44, u'z', kLeftAltPressed), {0, 44}},
      {"Alt+1", Press('1', 2, u'1', kLeftAltPressed), {0, 120}},
      {"Alt+0", Press('0', 11, u'0', kLeftAltPressed), {0, 129}},
      {"Alt+Enter is dropped", Press(0x0D, 28, u'\r', kLeftAltPressed), {}},
      {"Alt+F1 is dropped", Press(0x70, 59, 0, kLeftAltPressed), {}},
      {"AltGr gives its character", Press('Q', 16, u'@', kRightAltPressed | kLeftCtrlPressed),
       {'@'}},
      {"a letter beyond ASCII", Press(0xDE, 40, u'\u00e9'), {}},
      {"the Alt key alone (Wine sends it before Alt+N)", Press(0x12, 56, 0, kLeftAltPressed), {}},
      {"Shift alone", Press(0x10, 42, 0, kShiftPressed), {}},
      {"Right Ctrl alone", Press(0xA3, 29, 0, kRightCtrlPressed), {}},
      {"Caps Lock", Press(0x14, 58, 0), {}},
      {"a key release", released, {}},
      {"a held key, three repeats", held, {'x', 'x', 'x'}},
  };
  for (const KeyCase& c : cases) {
    // A fresh vector per case, since the call appends and would keep earlier codes.
    std::vector<std::uint8_t> codes;
    AppendConsoleKeyCodes(c.event, &codes);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

// The vector starts with a q, which would be lost if a call replaced the contents.
TEST(ConsoleKeysTest, CodesAreAppended) {
  std::vector<std::uint8_t> codes = {'q'};
  AppendConsoleKeyCodes(Press(0x26, 72, 0), &codes);
  AppendConsoleKeyCodes(Press('B', 48, u'b'), &codes);
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{'q', 0, 72, 'b'}));
}

}  // namespace
}  // namespace quib
