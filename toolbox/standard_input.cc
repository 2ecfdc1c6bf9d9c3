#include "toolbox/standard_input.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace quib {
namespace {

class ProcessInput final : public StandardInput {
 public:
  Status ReadAll(std::size_t limit, std::vector<std::uint8_t>* data) override {
    data->clear();
    std::uint8_t buffer[1 << 16];
    for (;;) {
      errno = 0;
      const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
      data->insert(data->end(), buffer, buffer + got);
      if (data->size() > limit) {
        return Status::Refusal("standard input holds more than " + std::to_string(limit) +
                               " bytes, more than a campaign or a game executable");
      }
      if (got < sizeof buffer) {
        if (std::ferror(stdin)) return Status::FromErrno(errno != 0 ? errno : EIO);
        return Status::Ok();
      }
    }
  }
};

}  // namespace

StandardInput& ProcessStandardInput() {
  static ProcessInput input;
  return input;
}

}  // namespace quib
