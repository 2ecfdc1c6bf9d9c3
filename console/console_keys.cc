#include "console/console_keys.h"

#include "console/console.h"

namespace quib {
namespace {

// Windows' virtual-key codes that matter here.
constexpr std::uint16_t kVkBack = 0x08;
constexpr std::uint16_t kVkReturn = 0x0D;
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkF1 = 0x70;  // F1..F10 are 0x70..0x79

// Keys that are only modifiers or locks: Shift, Ctrl, Alt, Pause, Caps Lock, the Windows keys,
// the menu key, Num Lock, Scroll Lock and the left and right forms of Shift, Ctrl and Alt.
bool IsModifier(std::uint16_t vk) {
  return (vk >= 0x10 && vk <= 0x14) || (vk >= 0x5B && vk <= 0x5D) || vk == 0x90 ||
         vk == 0x91 || (vk >= 0xA0 && vk <= 0xA5);
}

// The PC scan code of a special key by its virtual key; 0 when it is none.
std::uint8_t SpecialScan(std::uint16_t vk) {
  switch (vk) {
    case 0x21: return kScanPgUp;    // VK_PRIOR
    case 0x22: return kScanPgDn;    // VK_NEXT
    case 0x23: return kScanEnd;     // VK_END
    case 0x24: return kScanHome;    // VK_HOME
    case 0x25: return kScanLeft;    // VK_LEFT
    case 0x26: return kScanUp;      // VK_UP
    case 0x27: return kScanRight;   // VK_RIGHT
    case 0x28: return kScanDown;    // VK_DOWN
    case 0x2D: return kScanInsert;  // VK_INSERT
    case 0x2E: return kScanDelete;  // VK_DELETE
    default: break;
  }
  if (vk >= kVkF1 && vk < kVkF1 + 10) return static_cast<std::uint8_t>(kScanF1 + (vk - kVkF1));
  return 0;
}

// PC scan codes of the letter keys A..Z, for Alt+letter.
constexpr std::uint8_t kLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};
constexpr std::uint8_t kScanAlt1 = 120;  // Alt+1..Alt+9 are 120..128, Alt+0 is 129
constexpr std::uint8_t kScanAlt0 = 129;

// The codes of one press into out (empty when the key gives none).
void CodesOf(const ConsoleKeyEvent& event, std::vector<std::uint8_t>* out) {
  const std::uint16_t vk = event.virtual_key;
  const std::uint32_t state = event.control_state;
  const bool alt = (state & (kLeftAltPressed | kRightAltPressed)) != 0;
  const bool ctrl = (state & (kLeftCtrlPressed | kRightCtrlPressed)) != 0;
  const bool shift = (state & kShiftPressed) != 0;
  if (IsModifier(vk)) return;
  if (alt && !ctrl) {
    std::uint8_t scan = 0;
    if (vk >= 'A' && vk <= 'Z') scan = kLetterScan[vk - 'A'];
    if (vk >= '1' && vk <= '9') scan = static_cast<std::uint8_t>(kScanAlt1 + (vk - '1'));
    if (vk == '0') scan = kScanAlt0;
    if (scan != 0) *out = {kKeyExtended, scan};
    return;
  }
  switch (vk) {
    case kVkEscape: *out = {kKeyEsc}; return;
    case kVkReturn: *out = {kKeyEnter}; return;
    case kVkBack: *out = {kKeyBackspace}; return;
    default: break;
  }
  // A keypad key with Num Lock on carries its digit, with the virtual key of the digit.
  if (const std::uint8_t scan = SpecialScan(vk); scan != 0 && event.character == 0) {
    if (!alt && !ctrl && !shift) *out = {kKeyExtended, scan};
    return;
  }
  const char16_t c = event.character;
  if (c == 0 || c >= 0x80) return;  // no character, or one beyond ASCII: no PC key
  if (c == 0x7F) *out = {kKeyBackspace};
  else if (c == 0x0A) *out = {kKeyEnter};
  else *out = {static_cast<std::uint8_t>(c)};
}

}  // namespace

void AppendConsoleKeyCodes(const ConsoleKeyEvent& event, std::vector<std::uint8_t>* codes) {
  if (!event.key_down) return;
  std::vector<std::uint8_t> one;
  CodesOf(event, &one);
  const int repeat = event.repeat == 0 ? 1 : event.repeat;
  for (int i = 0; i < repeat; ++i) codes->insert(codes->end(), one.begin(), one.end());
}

}  // namespace quib
