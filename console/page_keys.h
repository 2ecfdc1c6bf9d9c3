// The page's keys: how the page (web/console.js) packs a keydown into one 32-bit number for
// the browser's console, and the Windows virtual keys of the named keys its buttons send.
#ifndef QUIB_CONSOLE_PAGE_KEYS_H_
#define QUIB_CONSOLE_PAGE_KEYS_H_

#include <cstdint>

#include "console/console_keys.h"

namespace quib {

// A packed key: the Windows virtual key in bits 0..7, the character typed in bits 8..23 (0 for
// none) and the modifiers above. The page learns these from web/page_constants.cc.
inline constexpr int kPageCharacterShift = 8;
inline constexpr std::uint32_t kPageVirtualKeyMask = 0xFFu;
inline constexpr std::uint32_t kPageCharacterMask = 0xFFFFu;
inline constexpr std::uint32_t kPageAlt = 1u << 24;
inline constexpr std::uint32_t kPageCtrl = 1u << 25;
inline constexpr std::uint32_t kPageShift = 1u << 26;

// The console's event for a packed key.
inline ConsoleKeyEvent KeyFromPage(std::uint32_t packed) {
  ConsoleKeyEvent event;
  event.virtual_key = static_cast<std::uint16_t>(packed & kPageVirtualKeyMask);
  event.character = static_cast<char16_t>((packed >> kPageCharacterShift) & kPageCharacterMask);
  if (packed & kPageAlt) event.control_state |= kLeftAltPressed;
  if (packed & kPageCtrl) event.control_state |= kLeftCtrlPressed;
  if (packed & kPageShift) event.control_state |= kShiftPressed;
  return event;
}

// The keys the page's buttons and its tests name, by the names the page's data-key
// attributes use, with their Windows virtual keys (F1..F10 follow F1's: 0x70..0x79).
struct PageNamedKey {
  const char* name;
  std::uint16_t virtual_key;
};
inline constexpr PageNamedKey kPageNamedKeys[] = {
    {"Esc", 0x1B},   {"Enter", 0x0D}, {"Backspace", 0x08}, {"PgUp", 0x21}, {"PgDn", 0x22},
    {"End", 0x23},   {"Home", 0x24},  {"Left", 0x25},      {"Up", 0x26},   {"Right", 0x27},
    {"Down", 0x28},  {"Ins", 0x2D},   {"Del", 0x2E},
};
inline constexpr std::uint16_t kPageF1 = 0x70;
inline constexpr int kPageFunctionKeys = 10;

}  // namespace quib

#endif  // QUIB_CONSOLE_PAGE_KEYS_H_
