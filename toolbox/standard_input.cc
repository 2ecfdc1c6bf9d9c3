/*
 * Gives the program one shared StandardInput object, created on first use, which passes each read
 * on to ReadStandardInput.
 */
#include "toolbox/standard_input.h"

#include "base/process.h"

namespace quib {
namespace {

class ProcessInput final : public StandardInput {
 public:
  Status ReadAll(std::size_t limit, std::vector<std::uint8_t>* data) override {
    return ReadStandardInput(limit, data);
  }
};

}  // namespace

StandardInput& ProcessStandardInput() {
  static ProcessInput input;
  return input;
}

}  // namespace quib
