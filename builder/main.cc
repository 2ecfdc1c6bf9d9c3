// quibpatch: installs a challenge campaign into the game's qbst.exe. Wires the builder to the
// process: the arguments, the process's streams as the run's QuibpatchStreams, and the exit status.
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "base/process.h"
#include "base/status.h"
#include "builder/quibpatch_run.h"

namespace {

// The run's two streams are the process's, written whole as the process seam writes them.
class ProcessStreams final : public quib::QuibpatchStreams {
 public:
  quib::Status Out(std::string_view text) override { return quib::WriteStandardOutput(text); }
  void Note(const std::string& line) override {
    (void)quib::WriteStandardError("quibpatch: " + line + "\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args =
      quib::StartProgram(argc, argv, quib::ClosedPipe::kFailsTheWrite);
  ProcessStreams streams;
  const quib::Status status = quib::RunQuibpatch(quib::RealFileSystem(), args, streams);
  // A refusal's line is already on standard output; a file error is reported here, unless it
  // has no line (a pipe whose reader has gone).
  if (status.is(quib::StatusKind::kFileError) && !status.message.empty()) {
    streams.Note(status.message);
  }
  return quib::ExitStatus(status);
}
