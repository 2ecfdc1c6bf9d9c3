// The process on POSIX: the arguments are bytes already, the streams never translate, and a
// write past the file-size limit fails instead of ending the program.
#include <signal.h>

#include "base/process.h"

namespace quib {

std::vector<std::string> StartProgram(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) then fails with EFBIG like any failed write,
  // and the program's own recovery runs, instead of SIGXFSZ ending it mid-write.
  ::signal(SIGXFSZ, SIG_IGN);
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace quib
