// The one rule for transfers that must be whole, over any one-step transfer: a write that goes
// on after partial writes, a read to the end. The file layer and the standard streams use it.
#ifndef QUIB_BASE_WHOLE_TRANSFER_H_
#define QUIB_BASE_WHOLE_TRANSFER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/status.h"

namespace quib {

// One write of at most rest.size() bytes, done bytes into the whole; *put is how many it
// moved, also on failure. An interrupted write (EINTR) is retried by the step itself.
using WriteStep =
    std::function<Status(std::span<const std::uint8_t> rest, std::size_t done, std::size_t* put)>;
// One read of at most into.size() bytes; *got is how many, 0 at the end.
using ReadStep = std::function<Status(std::span<std::uint8_t> into, std::size_t* got)>;

// Writes all of data by steps, going on after every partial write; a step that moves nothing
// without an error is kErrorShortWrite ("the write stopped short"). Any other failure is the
// step's. *written (when given) is the number of bytes written, also on failure.
Status WriteWhole(std::span<const std::uint8_t> data, const WriteStep& step,
                  std::size_t* written = nullptr);

// Reads by steps until one delivers nothing, or until *data holds more than limit bytes (it
// then holds limit + 1: no step is asked for more). A failed step's status comes back, *data
// holding what came before it.
Status ReadToEnd(std::size_t limit, const ReadStep& step, std::vector<std::uint8_t>* data);

}  // namespace quib

#endif  // QUIB_BASE_WHOLE_TRANSFER_H_
