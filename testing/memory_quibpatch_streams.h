// quibpatch's two streams in memory, for tests and fuzzing: what standard output received,
// the notes, and a standard output that fails on demand.
#ifndef QUIB_TESTING_MEMORY_QUIBPATCH_STREAMS_H_
#define QUIB_TESTING_MEMORY_QUIBPATCH_STREAMS_H_

#include <string>
#include <string_view>
#include <vector>

#include "builder/quibpatch_run.h"

namespace quib {

class MemoryQuibpatchStreams final : public QuibpatchStreams {
 public:
  Status Out(std::string_view text) override {
    ++writes;
    if (fail_from != 0 && writes >= fail_from) return Status::FromErrno(out_error);
    out += text;
    return Status::Ok();
  }
  void Note(const std::string& line) override { notes.push_back(line); }

  std::string out;                 // standard output, byte for byte
  std::vector<std::string> notes;  // the lines on standard error, without "quibpatch: "
  int writes = 0;                  // Out calls so far
  int fail_from = 0;               // from this Out call (from 1) on, fail with out_error; 0: never
  int out_error = 28;              // ENOSPC, as >/dev/full
};

}  // namespace quib

#endif  // QUIB_TESTING_MEMORY_QUIBPATCH_STREAMS_H_
