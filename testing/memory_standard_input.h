// Standard input for tests of the toolbox: bytes handed in, or a read that fails with an errno;
// it counts the reads.
#ifndef QUIB_TESTING_MEMORY_STANDARD_INPUT_H_
#define QUIB_TESTING_MEMORY_STANDARD_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/standard_input.h"

namespace quib {

class MemoryStandardInput final : public StandardInput {
 public:
  explicit MemoryStandardInput(std::vector<std::uint8_t> bytes = {}) : bytes(std::move(bytes)) {}

  Status ReadAll(std::size_t limit, std::vector<std::uint8_t>* data) override {
    ++reads;
    if (error != 0) return Status::FromErrno(error);
    // As the process's: no more than one byte past the limit is read.
    data->assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(bytes.size(), limit + 1)));
    return Status::Ok();
  }

  std::vector<std::uint8_t> bytes;
  int error = 0;  // non-zero: every read fails with it
  int reads = 0;
};

}  // namespace quib

#endif  // QUIB_TESTING_MEMORY_STANDARD_INPUT_H_
