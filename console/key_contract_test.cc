// The key seam's contract: the terminal's bytes (KeyDecoder) and the Windows console's events
// (AppendConsoleKeyCodes, the browser's keys too) give the editor the same codes for one key.
// Each side's own forms (other sequences, timing, Wine's events) stay in its own test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_keys.h"
#include "console/key_decoder.h"

namespace quib {
namespace {

// The bytes of one key as they arrive at once; then the input is gone.
class KeyBytes final : public ByteSource {
 public:
  explicit KeyBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  int Next(int timeout_ms) override {
    if (at_ < bytes_.size()) return static_cast<unsigned char>(bytes_[at_++]);
    if (timeout_ms < 0) throw KeyboardClosed("no more bytes");
    return kNoByte;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

std::vector<std::uint8_t> FromTerminal(const std::string& bytes) {
  KeyBytes source(bytes);
  KeyDecoder decoder(source);
  std::vector<std::uint8_t> codes;
  try {
    for (;;) codes.push_back(decoder.ReadKey());
  } catch (const KeyboardClosed&) {
  }
  return codes;
}

std::vector<std::uint8_t> FromConsole(std::uint16_t virtual_key, std::uint16_t scan,
                                      char16_t character, std::uint32_t state) {
  ConsoleKeyEvent event;
  event.virtual_key = virtual_key;
  event.scan = scan;
  event.character = character;
  event.control_state = state;
  std::vector<std::uint8_t> codes;
  AppendConsoleKeyCodes(event, &codes);
  return codes;
}

TEST(KeyContractTest, OneKeyGivesTheSameCodesFromEitherKeyboard) {
  const struct {
    const char* key;
    std::string terminal;    // what a terminal sends for it
    std::uint16_t virtual_key;  // the Windows console's event for it
    std::uint16_t scan;
    char16_t character;
    std::uint32_t state;
    std::vector<std::uint8_t> codes;  // what the editor reads
  } keys[] = {
      {"a letter", "a", 'A', 30, u'a', 0, {'a'}},
      {"a capital", "A", 'A', 30, u'A', kShiftPressed, {'A'}},
      {"a digit", "6", '6', 7, u'6', 0, {'6'}},
      {"a blank", " ", 0x20, 57, u' ', 0, {' '}},
      {"Tab", "\t", 0x09, 15, u'\t', 0, {9}},
      {"Ctrl+S", "\x13", 'S', 31, u'\x13', kLeftCtrlPressed, {0x13}},
      {"Enter", "\r", 0x0D, 28, u'\r', 0, {kKeyEnter}},
      {"Ctrl+J", "\n", 'J', 36, u'\n', kLeftCtrlPressed, {kKeyEnter}},
      {"Backspace", "\x7f", 0x08, 14, u'\b', 0, {kKeyBackspace}},
      {"Esc", "\x1b", 0x1B, 1, u'\x1b', 0, {kKeyEsc}},
      {"Up", "\x1b[A", 0x26, 72, 0, 0, {0, kScanUp}},
      {"Down", "\x1b[B", 0x28, 80, 0, 0, {0, kScanDown}},
      {"Left", "\x1b[D", 0x25, 75, 0, 0, {0, kScanLeft}},
      {"Right", "\x1b[C", 0x27, 77, 0, 0, {0, kScanRight}},
      {"PgUp", "\x1b[5~", 0x21, 73, 0, 0, {0, kScanPgUp}},
      {"PgDn", "\x1b[6~", 0x22, 81, 0, 0, {0, kScanPgDn}},
      {"Home", "\x1b[H", 0x24, 71, 0, 0, {0, kScanHome}},
      {"End", "\x1b[F", 0x23, 79, 0, 0, {0, kScanEnd}},
      {"Insert", "\x1b[2~", 0x2D, 82, 0, 0, {0, kScanInsert}},
      {"Delete", "\x1b[3~", 0x2E, 83, 0, 0, {0, kScanDelete}},
      {"F1", "\x1bOP", 0x70, 59, 0, 0, {0, kScanF1}},
      {"F10", "\x1b[21~", 0x79, 68, 0, 0, {0, kScanF1 + 9}},
      {"Alt+N", "\x1bn", 'N', 49, u'n', kLeftAltPressed, {0, 49}},
      {"Alt+Shift+A", "\x1b" "A", 'A', 30, u'A', kRightAltPressed | kShiftPressed, {0, 30}},
      {"Alt+1", "\x1b" "1", '1', 2, u'1', kLeftAltPressed, {0, 120}},
      {"Alt+0", "\x1b" "0", '0', 11, u'0', kLeftAltPressed, {0, 129}},
      {"Alt+Enter has no code", "\x1b\r", 0x0D, 28, u'\r', kLeftAltPressed, {}},
      {"Ctrl+Up has no code", "\x1b[1;5A", 0x26, 72, 0, kRightCtrlPressed, {}},
      {"F12 has no code", "\x1b[24~", 0x7B, 88, 0, 0, {}},
      {"a letter beyond ASCII has no code", "\xc3\xa9", 0xDE, 40, u'\u00e9', 0, {}},
  };
  for (const auto& k : keys) {
    EXPECT_EQ(FromTerminal(k.terminal), k.codes) << k.key << ", from the terminal";
    EXPECT_EQ(FromConsole(k.virtual_key, k.scan, k.character, k.state), k.codes)
        << k.key << ", from the console";
  }
}

}  // namespace
}  // namespace quib
