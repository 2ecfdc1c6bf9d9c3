// The process on POSIX: the arguments are bytes already, the streams never translate.
#include "base/process.h"

namespace quib {

std::vector<std::string> StartProgram(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace quib
