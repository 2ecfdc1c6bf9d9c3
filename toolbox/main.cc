// quibchl: the campaign toolbox. Wires the toolbox to the process: arguments, the real file
// system, standard output and error, and the exit status.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/process.h"
#include "base/status.h"
#include "toolbox/toolbox.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = quib::StartProgram(argc, argv);
  std::string out;
  std::string err;
  int status = quib::ExitStatus(
      quib::RunToolbox(quib::RealFileSystem(), quib::ProcessStandardInput(), args, &out, &err));
  // Output redirected to a full disk or a closed pipe is a failed write like any other.
  errno = 0;
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    const quib::Status failed = errno != 0 ? quib::Status::FromErrno(errno)
                                           : quib::Status::FileError(quib::kErrorShortWrite,
                                                                     "the write stopped short");
    std::fprintf(stderr, "quibchl: cannot write the standard output: %s (error %d)\n",
                 failed.reason.c_str(), failed.error);
    if (status == 0) status = quib::ExitStatus(failed);
  }
  std::fputs(err.c_str(), stderr);
  return status;
}
