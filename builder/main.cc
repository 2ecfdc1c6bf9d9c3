// quibpatch: installs a challenge campaign into the game's qbst.exe. Wires the builder to the
// process: the arguments, standard output and error, and the exit status.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "builder/patch.h"
#include "challenge/file_system.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const quib::Status status = quib::RunPatch(quib::RealFileSystem(), args, std::cout);
  std::cout.flush();
  // A refusal's line is already on standard output; a file error is reported here.
  if (!status.ok() && !quib::IsRefusal(status)) {
    std::fprintf(stderr, "quibpatch: %s\n", status.message.c_str());
  }
  return status.code;
}
