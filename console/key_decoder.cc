#include "console/key_decoder.h"

#include <algorithm>
#include <string>

#include "console/console.h"

namespace quib {
namespace {

constexpr int kEsc = 0x1B;
constexpr std::size_t kMaxSequenceLength = 32;

// PC scan codes of the letter keys A..Z, for Alt+letter.
constexpr std::uint8_t kLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};
constexpr std::uint8_t kScanAlt1 = 120;  // Alt+1..Alt+9 are 120..128, Alt+0 is 129
constexpr std::uint8_t kScanAlt0 = 129;

// The final byte of ESC [ x or ESC O x (no parameters) as a scan code; 0 when unknown.
std::uint8_t LetterFinalScan(int final_byte) {
  switch (final_byte) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

// The number of ESC [ n ~ as a scan code; 0 when unknown.
std::uint8_t TildeScan(int number) {
  switch (number) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return kScanF1 + (number - 11);  // F1..F5
    case 17: case 18: case 19: case 20: case 21: return kScanF1 + 5 + (number - 17);  // F6..F10
    default: return 0;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(ByteSource& source, int escape_wait_ms)
    : source_(source), escape_wait_ms_(std::clamp(escape_wait_ms, 0, kMaxEscapeWaitMs)) {}

std::uint8_t KeyDecoder::ReadKey() {
  if (pending_scan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  for (;;) {
    std::uint8_t code = 0;
    if (Decode(Byte(-1), &code)) return code;
  }
}

int KeyDecoder::Byte(int timeout_ms) {
  if (!pushed_back_.empty()) {
    const int byte = pushed_back_.front();
    pushed_back_.pop_front();
    return byte;
  }
  return source_.Next(timeout_ms);
}

bool KeyDecoder::Special(std::uint8_t scan, std::uint8_t* code) {
  if (scan == 0) return false;
  *code = kKeyExtended;
  pending_scan_ = scan;
  return true;
}

bool KeyDecoder::Decode(int byte, std::uint8_t* code) {
  switch (byte) {
    case kEsc: return DecodeEscape(code);
    case 0x7F: case 0x08: *code = kKeyBackspace; return true;
    case 0x0D: case 0x0A: *code = kKeyEnter; return true;
    case 0x00: return false;  // would read as the start of a special key
    default: break;
  }
  if (byte >= 0x80) {  // a character beyond ASCII: not a key of the PC keyboard
    SkipUtf8Tail(byte);
    return false;
  }
  *code = static_cast<std::uint8_t>(byte);
  return true;
}

bool KeyDecoder::DecodeEscape(std::uint8_t* code) {
  const int next = Byte(escape_wait_ms_);
  if (next == ByteSource::kNoByte) {
    *code = kKeyEsc;
    return true;
  }
  if (next == kEsc) {  // ESC ESC x: Esc now, and the second ESC starts the next key
    pushed_back_.push_front(next);
    *code = kKeyEsc;
    return true;
  }
  if (next == '[') return DecodeCsi(code);
  if (next == 'O') return DecodeSs3(code);
  if (next >= 'a' && next <= 'z') return Special(kLetterScan[next - 'a'], code);
  if (next >= 'A' && next <= 'Z') return Special(kLetterScan[next - 'A'], code);
  if (next >= '1' && next <= '9') return Special(kScanAlt1 + (next - '1'), code);
  if (next == '0') return Special(kScanAlt0, code);
  if (next >= 0x80) SkipUtf8Tail(next);
  return false;  // Alt with any other key
}

// ESC [ then parameter bytes 0x30..0x3F, intermediates 0x20..0x2F and one final 0x40..0x7E;
// also the Linux console's ESC [ [ A..E for F1..F5. Known only without modifiers.
bool KeyDecoder::DecodeCsi(std::uint8_t* code) {
  std::string params;
  int final_byte = ByteSource::kNoByte;
  for (;;) {
    const int byte = Byte(kSequenceWaitMs);
    if (byte == ByteSource::kNoByte) return false;
    if (params.empty() && byte == '[') {
      const int f = Byte(kSequenceWaitMs);
      if (f >= 'A' && f <= 'E') return Special(kScanF1 + (f - 'A'), code);
      if (f != ByteSource::kNoByte && (f < 0x40 || f > 0x7E)) pushed_back_.push_front(f);
      return false;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
      final_byte = byte;
      break;
    }
    if (byte < 0x20 || byte > 0x3F) {  // not part of a sequence: the start of the next key
      pushed_back_.push_front(byte);
      return false;
    }
    if (params.size() < kMaxSequenceLength) params.push_back(static_cast<char>(byte));
  }
  if (final_byte == '~') {
    if (params.empty() || params.size() > 2 ||
        !std::all_of(params.begin(), params.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    return Special(TildeScan(std::stoi(params)), code);
  }
  if (!params.empty() && params != "1") return false;  // a modifier: Shift+Up and the like
  return Special(LetterFinalScan(final_byte), code);
}

// ESC O x; ESC O alone (nothing follows in time) is Alt+O.
bool KeyDecoder::DecodeSs3(std::uint8_t* code) {
  const int byte = Byte(kSequenceWaitMs);
  if (byte == ByteSource::kNoByte) return Special(kLetterScan['O' - 'A'], code);
  if (byte >= '0' && byte <= '9') {  // ESC O 5 A: a modified key
    for (int b = byte; b >= '0' && b <= '9';) {
      b = Byte(kSequenceWaitMs);
      if (b == ByteSource::kNoByte) return false;
      if (b < '0' || b > '9') break;
    }
    return false;
  }
  if (const std::uint8_t scan = LetterFinalScan(byte); scan != 0) return Special(scan, code);
  if (byte >= 0x40 && byte <= 0x7E) return false;  // a keypad key this editor has no use for
  pushed_back_.push_front(byte);
  return Special(kLetterScan['O' - 'A'], code);
}

// Drops the continuation bytes of a UTF-8 character whose lead byte was read; a byte that does
// not continue it is kept for the next key.
void KeyDecoder::SkipUtf8Tail(int lead) {
  const int tail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  for (int i = 0; i < tail; ++i) {
    const int byte = Byte(kUtf8TailWaitMs);
    if (byte == ByteSource::kNoByte) return;
    if (byte < 0x80 || byte > 0xBF) {
      pushed_back_.push_front(byte);
      return;
    }
  }
}

int EscapeWaitMs(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return KeyDecoder::kDefaultEscapeWaitMs;
  long long value = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return KeyDecoder::kDefaultEscapeWaitMs;
    value = std::min<long long>(value * 10 + (*p - '0'), KeyDecoder::kMaxEscapeWaitMs);
  }
  return static_cast<int>(value);
}

}  // namespace quib
