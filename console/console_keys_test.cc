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
// the terminal console gives for the same keys: the forms of the console's own (the keys both
// keyboards have alike are the key seam's contract, key_contract_test.cc).
TEST(ConsoleKeysTest, EventsGiveTheTerminalsCodes) {
  ConsoleKeyEvent released = Press('A', 30, u'a');
  released.key_down = false;
  ConsoleKeyEvent held = Press('X', 45, u'x');
  held.repeat = 3;
  const KeyCase cases[] = {
      {"Esc with character 0 (Wine)", Press(0x1B, 1, 0), {kKeyEsc}},
      {"Up with the enhanced-key bit", Press(0x26, 72, 0, 0x0100), {0, 72}},
      {"F11 has no code", Press(0x7A, 87, 0), {}},
      {"Shift+Up is dropped", Press(0x26, 72, 0, kShiftPressed), {}},
      {"Ctrl+PgDn is dropped", Press(0x22, 81, 0, kRightCtrlPressed), {}},
      {"keypad 8 with Num Lock is its digit", Press(0x68, 72, u'8'), {'8'}},
      {"Alt+Z", Press('Z', 44, u'z', kLeftAltPressed), {0, 44}},
      {"Alt+F1 is dropped", Press(0x70, 59, 0, kLeftAltPressed), {}},
      {"AltGr gives its character", Press('Q', 16, u'@', kRightAltPressed | kLeftCtrlPressed),
       {'@'}},
      {"the Alt key alone (Wine sends it before Alt+N)", Press(0x12, 56, 0, kLeftAltPressed), {}},
      {"Shift alone", Press(0x10, 42, 0, kShiftPressed), {}},
      {"Right Ctrl alone", Press(0xA3, 29, 0, kRightCtrlPressed), {}},
      {"Caps Lock", Press(0x14, 58, 0), {}},
      {"a key release", released, {}},
      {"a held key, three repeats", held, {'x', 'x', 'x'}},
  };
  for (const KeyCase& c : cases) {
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
