/*
 * Runs KeyDecoder against a scripted source whose pauses are plain counters, so timeouts are exact
 * and no test sleeps. Decode plays a script to its end, collecting one code per ReadKey until
 * KeyboardClosed stops it, and the table test compares that list with the expected one. The timing
 * tests also check the longest timed wait the source was asked for. The last test covers the
 * parsing of the escape wait by itself.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"

namespace quib {
namespace {

// What the terminal sends: pieces of bytes, each arriving pause_ms after the one before.
struct Piece {
  int pause_ms;
  std::string bytes;
};

// Plays the pieces in time: a wait shorter than the pause ahead gives kNoByte; a blocking wait
// skips the pause. Past the end, a blocking wait means the input is gone.
class ScriptedBytes final : public ByteSource {
 public:
  explicit ScriptedBytes(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {
    // Next loads a pause only when it leaves a finished piece, so the first one is loaded here.
    if (!pieces_.empty()) pause_ = pieces_[0].pause_ms;
  }

  int Next(int timeout_ms) override {
    // Blocking waits are negative and never raise the starting -1, so this records timed waits
    // only.
    if (timeout_ms > longest_wait_) longest_wait_ = timeout_ms;
    // A loop, so that pieces without bytes are passed over along with their pauses.
    while (piece_ < pieces_.size() && at_ == pieces_[piece_].bytes.size()) {
      if (++piece_ < pieces_.size()) pause_ = pieces_[piece_].pause_ms;
      at_ = 0;
    }
    // A timed wait at the end still answers kNoByte, which lets a trailing ESC come out as 27
    // before the next blocking wait throws.
    if (piece_ == pieces_.size()) {
      if (timeout_ms < 0) throw KeyboardClosed("script ended");
      return kNoByte;
    }
    // A wait equal to the pause gets the byte. A shorter one uses up part of it: a 25 ms wait
    // against 40 leaves 15 for the next call.
    if (timeout_ms >= 0 && pause_ > timeout_ms) {
      pause_ -= timeout_ms;
      return kNoByte;
    }
    pause_ = 0;
    // The cast keeps bytes such as 0xc3 positive where char is signed.
    return static_cast<unsigned char>(pieces_[piece_].bytes[at_++]);
  }

  int longest_wait() const { return longest_wait_; }

 private:
  std::vector<Piece> pieces_;
  std::size_t piece_ = 0;
  std::size_t at_ = 0;
  int pause_ = 0;
  int longest_wait_ = -1;
};

std::vector<int> Decode(std::vector<Piece> pieces, int* longest_wait = nullptr) {
  ScriptedBytes source(std::move(pieces));
  KeyDecoder decoder(source, 25);
  std::vector<int> codes;
  try {
    for (;;) codes.push_back(decoder.ReadKey());
  } catch (const KeyboardClosed&) {
  }
  if (longest_wait != nullptr) *longest_wait = source.longest_wait();
  return codes;
}

// The list of codes is flat: a key without a character takes two entries, a 0 and then its number,
// so Up is 0, 72 and comes from two ReadKey calls.
struct Case {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<int> codes;
};

// Chosen around the 25 ms escape wait that Decode passes: 1000 outlasts it, 10 falls inside it.
constexpr int kLong = 1000;  // a pause no escape wait lasts
constexpr int kShort = 10;   // a sequence split across reads

// Each case: what the terminal sends for a key (and one after it, to show where it ends).
const Case kCases[] = {
    {"plain keys", {{0, "1sQ "}}, {'1', 's', 'Q', ' '}},
    {"backspace as DEL and as BS", {{0, "\x7f\x08"}}, {8, 8}},
    {"enter as CR and as LF", {{0, "\r\n"}}, {13, 13}},
    {"cursor keys, CSI form", {{0, "\x1b[A\x1b[B\x1b[D\x1b[C"}}, {0, 72, 0, 80, 0, 75, 0, 77}},
    {"cursor keys, SS3 form", {{0, "\x1bOA\x1bOB\x1bOD\x1bOC"}}, {0, 72, 0, 80, 0, 75, 0, 77}},
    {"PgUp PgDn Insert Delete", {{0, "\x1b[5~\x1b[6~\x1b[2~\x1b[3~"}},
     {0, 73, 0, 81, 0, 82, 0, 83}},
    {"Home and End, every form",
     {{0, "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}},
     {0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79}},
    {"F1..F4 as SS3", {{0, "\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {0, 59, 0, 60, 0, 61, 0, 62}},
    {"F1..F10 as CSI numbers",
     {{0, "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
     {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"F1 and F5 of the Linux console", {{0, "\x1b[[A\x1b[[E"}}, {0, 59, 0, 63}},
    {"Alt+letter, either case", {{0, "\x1bq\x1bQ\x1bm\x1b" "a\x1bZ"}},
     {0, 16, 0, 16, 0, 50, 0, 30, 0, 44}},
    {"Alt+digits", {{0, "\x1b" "1\x1b" "9\x1b" "0"}}, {0, 120, 0, 128, 0, 129}},
    {"lone Esc", {{0, "\x1b"}, {kLong, "1"}}, {27, '1'}},
    {"Esc at the end of input", {{0, "\x1b"}}, {27}},
    {"ESC ESC x is Esc then Alt+x", {{0, "\x1b\x1bx"}}, {27, 0, 45}},
    {"ESC ESC [ A is Esc then Up", {{0, "\x1b\x1b[A"}}, {27, 0, 72}},
    {"sequence split after ESC", {{0, "\x1b"}, {kShort, "[A"}}, {0, 72}},
    {"sequence split inside", {{0, "\x1b["}, {kShort, "5"}, {kShort, "~"}}, {0, 73}},
    {"Esc, then a late [A is typing", {{0, "\x1b"}, {kLong, "[A"}}, {27, '[', 'A'}},
    {"unknown CSI keys dropped whole", {{0, "\x1b[24~\x1b[1;5A\x1b[2;3~\x1b[Z" "1"}}, {'1'}},
    {"modified SS3 key dropped whole", {{0, "\x1bO5A" "2"}}, {'2'}},
    {"keypad SS3 key dropped", {{0, "\x1bOM" "3"}}, {'3'}},
    {"ESC O alone is Alt+O", {{0, "\x1bO"}, {kLong, "4"}}, {0, 24, '4'}},
    {"Alt with a key that has no code", {{0, "\x1b.\x1b\x7f\x1b\r" "5"}}, {'5'}},
    {"NUL dropped", {{0, std::string("\0" "6", 2)}}, {'6'}},
    {"UTF-8 characters dropped whole", {{0, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" "7"}}, {'7'}},
    {"UTF-8 character split across reads", {{0, "\xe2"}, {kShort, "\x82\xac" "8"}}, {'8'}},
    {"a stray continuation byte dropped", {{0, "\x80" "9"}}, {'9'}},
    {"CSI cut by a new key keeps the key", {{0, "\x1b[\x1b[A"}}, {0, 72}},
    {"control keys other than Esc BS CR LF pass", {{0, "\t\x01"}}, {9, 1}},
};

TEST(KeyDecoderTest, DecodesTerminalBytesToPcCodes) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Decode(c.pieces), c.codes) << c.name;
  }
}

TEST(KeyDecoderTest, LoneEscWaitsAtMostFiftyMilliseconds) {
  int longest = 0;
  EXPECT_EQ(Decode({{0, "\x1b"}, {kLong, "x"}}, &longest), (std::vector<int>{27, 'x'}));
  // Decode overwrites longest, with -1 if no timed wait was made, so this proves that the wait
  // after ESC had a limit.
  EXPECT_GT(longest, 0);
  EXPECT_LE(longest, 50);
}

// A slow link splits an arrow key: ESC, then "[A" 40 ms later. The short default wait takes
// it as Esc and two keys; a longer escape wait (ESCDELAY) as Up.
TEST(KeyDecoderTest, EscapeWaitDecidesASplitArrowKey) {
  // Waits of 25 and 0 run out before the 40 ms pause does, so ESC stands alone and the rest
  // follows as typing; 100 covers the pause and the three bytes become 0, 72.
  const struct {
    int escape_wait_ms;
    std::vector<int> codes;
  } cases[] = {
      {25, {27, '[', 'A'}},
      {100, {0, 72}},
      {0, {27, '[', 'A'}},
  };
  for (const auto& c : cases) {
    ScriptedBytes source({{0, "\x1b"}, {40, "[A"}});
    KeyDecoder decoder(source, c.escape_wait_ms);
    std::vector<int> codes;
    try {
      for (;;) codes.push_back(decoder.ReadKey());
    } catch (const KeyboardClosed&) {
    }
    EXPECT_EQ(codes, c.codes) << c.escape_wait_ms;
    EXPECT_LE(source.longest_wait(), std::max(c.escape_wait_ms, KeyDecoder::kSequenceWaitMs));
  }
}

// Only plain digits count: a sign, a leading space or a trailing unit gives the default 25, as
// does an unset variable. Leading zeros are accepted, and huge values are capped at 10000.
TEST(KeyDecoderTest, EscapeWaitFromEscdelay) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {
      {nullptr, 25}, {"", 25},   {"300", 300},  {"0", 0},         {"007", 7},
      {"-5", 25},    {"5ms", 25}, {" 40", 25},  {"10000", 10000}, {"99999999999999999999", 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeWaitMs(c.value), c.ms) << (c.value != nullptr ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace quib
