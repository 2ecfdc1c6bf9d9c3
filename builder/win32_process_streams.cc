// quibpatch's streams on Windows: the C library's standard output and error, in binary mode
// since StartProgram, so the CR LF lines go out as they are written.
#include <cerrno>
#include <cstdio>
#include <string>

#include "builder/process_streams.h"

namespace quib {
namespace {

class Win32Streams final : public PatchStreams {
 public:
  Status Out(std::string_view text) override {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      return errno != 0 ? Status::FromErrno(errno)
                        : Status::FileError(kErrorShortWrite, "the write stopped short");
    }
    return Status::Ok();
  }

  void Note(const std::string& line) override {
    std::fprintf(stderr, "quibpatch: %s\n", line.c_str());
    std::fflush(stderr);
  }
};

}  // namespace

PatchStreams& ProcessStreams() {
  static Win32Streams streams;
  return streams;
}

}  // namespace quib
