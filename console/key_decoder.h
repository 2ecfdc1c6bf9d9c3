// Terminal input to the editor's key codes: the bytes a terminal sends for a key (escape
// sequences, Alt as an ESC prefix, DEL for Backspace) become PC codes, one code per read.
#ifndef QUIB_CONSOLE_KEY_DECODER_H_
#define QUIB_CONSOLE_KEY_DECODER_H_

#include <cstdint>
#include <deque>

namespace quib {

// Where the decoder gets its bytes from.
class ByteSource {
 public:
  static constexpr int kNoByte = -1;
  virtual ~ByteSource() = default;
  // The next byte (0..255). timeout_ms < 0 waits for as long as it takes; otherwise kNoByte
  // when no byte arrived within timeout_ms. Throws KeyboardClosed when the input is gone.
  virtual int Next(int timeout_ms) = 0;
};

// Decodes keys into the console's codes: an ordinary key gives its code; a special key (cursor
// keys, PgUp/PgDn, Home/End, Insert/Delete, F1..F10, Alt with a letter or digit) gives 0 and
// its PC scan code on the next read; Backspace (DEL or BS) gives 8, CR or LF gives 13. Any
// other sequence is read to its end and dropped. A lone Esc gives 27 once no further byte
// has arrived within escape_wait_ms (0..kMaxEscapeWaitMs; a value outside is brought inside).
class KeyDecoder {
 public:
  static constexpr int kDefaultEscapeWaitMs = 25;
  static constexpr int kMaxEscapeWaitMs = 10000;
  // How long the rest of a started sequence (after ESC [ or ESC O) may take to arrive.
  static constexpr int kSequenceWaitMs = 200;
  // How long the rest of a UTF-8 character may take to arrive.
  static constexpr int kUtf8TailWaitMs = 50;

  explicit KeyDecoder(ByteSource& source, int escape_wait_ms = kDefaultEscapeWaitMs);

  // Blocks until a key code is ready; throws what the source throws.
  std::uint8_t ReadKey();

 private:
  int Byte(int timeout_ms);
  // Decodes the key that starts with byte; false when it is dropped. On true, *code is the
  // first code and pending_scan_ may hold the scan code to deliver next.
  bool Decode(int byte, std::uint8_t* code);
  bool DecodeEscape(std::uint8_t* code);
  bool DecodeCsi(std::uint8_t* code);
  bool DecodeSs3(std::uint8_t* code);
  void SkipUtf8Tail(int lead);
  bool Special(std::uint8_t scan, std::uint8_t* code);

  ByteSource& source_;
  int escape_wait_ms_;
  std::deque<int> pushed_back_;
  int pending_scan_ = -1;
};

// The escape wait from the value of the ESCDELAY environment variable, in milliseconds as
// terminal programs read it: a whole number 0..kMaxEscapeWaitMs (a larger one gives the
// maximum); kDefaultEscapeWaitMs when it is unset (nullptr), empty or not a whole number.
int EscapeWaitMs(const char* escdelay);

}  // namespace quib

#endif  // QUIB_CONSOLE_KEY_DECODER_H_
