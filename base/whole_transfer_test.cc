// Whole transfers over scripted steps: a write goes on after partial steps and stops at the
// first failure or at a step that moves nothing; a read goes to the end or one byte past the
// limit, never asking a step for more.
#include "base/whole_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quib {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A step moving at most the next of moves bytes; a negative entry fails with that number.
struct ScriptedWrite {
  std::vector<int> moves;
  std::string out;
  std::vector<std::size_t> done_seen;
  std::size_t calls = 0;
  Status operator()(std::span<const std::uint8_t> rest, std::size_t done, std::size_t* put) {
    done_seen.push_back(done);
    const int move = calls < moves.size() ? moves[calls] : static_cast<int>(rest.size());
    ++calls;
    if (move < 0) {
      *put = 0;
      return Status::FileError(-move, "failed");
    }
    *put = std::min<std::size_t>(static_cast<std::size_t>(move), rest.size());
    out.append(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(*put));
    return Status::Ok();
  }
};

TEST(WholeTransferTest, AWriteGoesOnAfterPartialStepsAndStopsAtAFailure) {
  const std::string text = "Challenge Mode Builder \r\n";  // 25 bytes
  const struct {
    const char* what;
    std::vector<int> moves;
    int error;               // 0: Ok
    std::size_t written;
    std::vector<std::size_t> done_seen;
  } cases[] = {
      {"in one step", {}, 0, 25, {0}},
      {"in three partial steps", {10, 1, 14}, 0, 25, {0, 10, 11}},
      {"a step that moves nothing", {10, 0}, kErrorShortWrite, 10, {0, 10}},
      {"a failure after a partial step", {7, -32}, 32, 7, {0, 7}},
      {"a failure at once", {-28}, 28, 0, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedWrite step;
    step.moves = c.moves;
    std::size_t written = 99;
    const Status s = WriteWhole(Bytes(text), std::ref(step), &written);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(s.ok(), c.error == 0);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(step.out, text.substr(0, c.written));
    EXPECT_EQ(step.done_seen, c.done_seen);
  }
  ScriptedWrite stops;
  stops.moves = {0};
  EXPECT_EQ(WriteWhole(Bytes(text), std::ref(stops)).reason, "the write stopped short");
  ScriptedWrite none;
  EXPECT_TRUE(WriteWhole({}, std::ref(none)).ok());
  EXPECT_EQ(none.calls, 0u);
}

// A source of n bytes (byte i is i % 251) handed out at most per bytes a step, failing with
// error (when not 0) once it is used up instead of reporting the end.
struct ScriptedRead {
  std::size_t n = 0;
  std::size_t per = 1 << 20;
  int error = 0;
  std::size_t given = 0;
  std::size_t largest_ask = 0;
  Status operator()(std::span<std::uint8_t> into, std::size_t* got) {
    largest_ask = std::max(largest_ask, into.size());
    *got = std::min({into.size(), per, n - given});
    for (std::size_t i = 0; i < *got; ++i) into[i] = static_cast<std::uint8_t>((given + i) % 251);
    given += *got;
    if (*got == 0 && error != 0) return Status::FileError(error, "failed");
    return Status::Ok();
  }
};

TEST(WholeTransferTest, AReadGoesToTheEndOrOneBytePastTheLimit) {
  const struct {
    const char* what;
    std::size_t n, per, limit;
    std::size_t kept;
  } cases[] = {
      {"nothing", 0, 100, 15105, 0},
      {"a campaign in small pieces", 15105, 7, 15105, 15105},
      {"more than many steps", 300000, 1 << 20, 1 << 20, 300000},
      {"one byte too many", 15106, 4096, 15105, 15106},
      {"far too many", 1 << 22, 1 << 20, 15105, 15106},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRead step;
    step.n = c.n;
    step.per = c.per;
    std::vector<std::uint8_t> data{1, 2, 3};
    ASSERT_TRUE(ReadToEnd(c.limit, std::ref(step), &data).ok());
    ASSERT_EQ(data.size(), c.kept);
    for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], i % 251) << i;
    EXPECT_LE(step.given, c.limit + 1);  // never asked past the limit
  }
  ScriptedRead failing;
  failing.n = 5000;
  failing.per = 1000;
  failing.error = 5;
  std::vector<std::uint8_t> data;
  const Status s = ReadToEnd(15105, std::ref(failing), &data);
  EXPECT_EQ(s.error, 5);
  EXPECT_EQ(data.size(), 5000u);
}

}  // namespace
}  // namespace quib
