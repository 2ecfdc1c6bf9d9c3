// Standard input as the toolbox takes it: read whole, once, by a command given "-" for a file
// it reads. An interface, so that tests hand in bytes; the process's is the process seam's.
#ifndef QUIB_TOOLBOX_STANDARD_INPUT_H_
#define QUIB_TOOLBOX_STANDARD_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"

namespace quib {

class StandardInput {
 public:
  virtual ~StandardInput() = default;
  // Reads standard input to its end into *data, or until it holds more than limit bytes (the
  // caller refuses that). A failed read is a file error without context (the caller names it
  // "standard input").
  virtual Status ReadAll(std::size_t limit, std::vector<std::uint8_t>* data) = 0;
};

// The process's standard input (base/process.h: binary data passes unchanged).
StandardInput& ProcessStandardInput();

}  // namespace quib

#endif  // QUIB_TOOLBOX_STANDARD_INPUT_H_
