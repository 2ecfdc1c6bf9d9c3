/*
 * Repeats a caller's one-step transfer until the whole is moved, a step fails or a step moves
 * nothing. What a step moved is counted before its status is looked at, so partial progress
 * survives a failure.
 */
#include "base/whole_transfer.h"

#include <algorithm>

namespace quib {

Status WriteWhole(std::span<const std::uint8_t> data, const WriteStep& step,
                  std::size_t* written) {
  std::size_t done = 0;
  Status status = Status::Ok();
  while (done < data.size()) {
    std::size_t put = 0;
    status = step(data.subspan(done), done, &put);
    done += put;
    if (!status.ok()) break;
    if (put == 0) {
      status = Status::FileError(kErrorShortWrite, "the write stopped short");
      break;
    }
  }
  if (written != nullptr) *written = done;
  return status;
}

Status ReadToEnd(std::size_t limit, const ReadStep& step, std::vector<std::uint8_t>* data) {
  constexpr std::size_t kStep = 1 << 16;
  data->clear();
  while (data->size() <= limit) {
    const std::size_t done = data->size();
    // One byte past limit tells a longer source from one that just fits: with limit 10 and 10
    // bytes read, one more is asked for.
    const std::size_t ask = std::min(kStep, limit + 1 - done);
    data->resize(done + ask);
    std::size_t got = 0;
    const Status s = step(std::span<std::uint8_t>(*data).subspan(done, ask), &got);
    data->resize(done + std::min(got, ask));
    if (!s.ok()) return s;
    if (got == 0) break;
  }
  return Status::Ok();
}

}  // namespace quib
