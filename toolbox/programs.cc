/*
 * Hands out one shared, stateless runner, built on the first call, whose Run passes its arguments
 * straight to RunProgram and returns the result unchanged.
 */
#include "toolbox/programs.h"

#include "base/process.h"

namespace quib {
namespace {

class ProcessRunner final : public Programs {
 public:
  Status Run(const std::vector<std::string>& words, std::string* output,
             int* exit_status) override {
    return RunProgram(words, output, exit_status);
  }
};

}  // namespace

Programs& ProcessPrograms() {
  static ProcessRunner programs;
  return programs;
}

}  // namespace quib
