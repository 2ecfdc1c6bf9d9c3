// quibchl: the campaign toolbox. Wires the toolbox to the process: arguments, the real file
// system, standard output and error, and the exit status.
#include <cstdio>
#include <string>
#include <vector>

#include "challenge/file_system.h"
#include "challenge/status.h"
#include "toolbox/toolbox.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out;
  std::string err;
  int status = quib::RunToolbox(quib::RealFileSystem(), args, &out, &err);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fputs("quibchl: cannot write the standard output\n", stderr);
    if (status == 0) status = quib::kErrorShortWrite;
  }
  std::fputs(err.c_str(), stderr);
  return status;
}
