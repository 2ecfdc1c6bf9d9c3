// Bytes for tests: a run that counts up by a step, and seeded noise, the same on every system;
// the one place the tests take file contents from where the bytes themselves do not matter.
#ifndef QUIB_TESTING_BYTE_PATTERNS_H_
#define QUIB_TESTING_BYTE_PATTERNS_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace quib {

// size bytes from first up by step, wrapping at 256: Pattern(4, 250, 3) is 250 253 0 3. With an
// odd step every 256 bytes in a row differ; two patterns of one odd step and other firsts
// differ at every byte.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t first, unsigned step) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i * step);
  return bytes;
}

// size bytes of std::mt19937 seeded with seed, one byte a draw (its low 8 bits): the engine is
// fixed by the C++ standard, so the bytes are the same with every compiler.
inline std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace quib

#endif  // QUIB_TESTING_BYTE_PATTERNS_H_
