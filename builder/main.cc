// quibpatch: installs a challenge campaign into the game's qbst.exe. Wires the builder to the
// process: the arguments, standard output and error, and the exit status.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/process.h"
#include "base/status.h"
#include "builder/patch.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = quib::StartProgram(argc, argv);
  const quib::Status status = quib::RunPatch(quib::RealFileSystem(), args, std::cout);
  std::cout.flush();
  // A refusal's line is already on standard output; a file error is reported here.
  if (status.is(quib::StatusKind::kFileError)) {
    std::fprintf(stderr, "quibpatch: %s\n", status.message.c_str());
  }
  return quib::ExitStatus(status);
}
