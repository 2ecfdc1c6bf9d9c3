// quibpatch: installs a challenge campaign into the game's qbst.exe. Wires the builder to the
// process: the arguments, the process's streams, and the exit status.
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/process.h"
#include "base/status.h"
#include "builder/patch.h"
#include "builder/process_streams.h"

int main(int argc, char** argv) {
  quib::PatchStreams& streams = quib::ProcessStreams();
  const std::vector<std::string> args = quib::StartProgram(argc, argv);
  const quib::Status status = quib::RunPatch(quib::RealFileSystem(), args, streams);
  // A refusal's line is already on standard output; a file error is reported here.
  if (status.is(quib::StatusKind::kFileError)) streams.Note(status.message);
  return quib::ExitStatus(status);
}
