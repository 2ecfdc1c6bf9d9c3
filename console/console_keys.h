// Windows console key events to the editor's key codes, by the same rules as the terminal's
// KeyDecoder: a character as its byte, a special key as 0 and its PC scan code. Portable code
// over the event's fields, so it is tested on every system.
#ifndef QUIB_CONSOLE_CONSOLE_KEYS_H_
#define QUIB_CONSOLE_CONSOLE_KEYS_H_

#include <cstdint>
#include <vector>

namespace quib {

// The fields of a KEY_EVENT_RECORD that decide the key.
struct ConsoleKeyEvent {
  bool key_down = true;
  std::uint16_t repeat = 1;          // wRepeatCount
  std::uint16_t virtual_key = 0;     // wVirtualKeyCode
  std::uint16_t scan = 0;            // wVirtualScanCode
  char16_t character = 0;            // uChar.UnicodeChar
  std::uint32_t control_state = 0;   // dwControlKeyState
};

// dwControlKeyState bits, as Windows defines them.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;

// Appends the codes of one event to codes, once per repeat: nothing for a key release, a lone
// modifier, a character beyond ASCII or a key the editor has no code for. Esc, Enter and
// Backspace are told by the virtual key (under Wine an Esc event can carry character 0); the
// cursor keys, PgUp/PgDn, Home/End, Insert/Delete and F1..F10 give 0 and their scan code when
// no modifier is held (as the terminal knows them only unmodified); Alt with a letter gives 0
// and the letter's scan code, Alt with a digit 0 and 120..129 (Alt+1 .. Alt+0), Alt with any
// other key nothing. Ctrl with Alt is AltGr: its character counts as typed.
void AppendConsoleKeyCodes(const ConsoleKeyEvent& event, std::vector<std::uint8_t>* codes);

}  // namespace quib

#endif  // QUIB_CONSOLE_CONSOLE_KEYS_H_
