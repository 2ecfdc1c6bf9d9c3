// quibchl: the campaign toolbox. Wires the toolbox to the process: arguments, the real file
// system, standard input, output and error, and the exit status.
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/process.h"
#include "base/status.h"
#include "toolbox/toolbox.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args =
      quib::StartProgram(argc, argv, quib::ClosedPipe::kFailsTheWrite);
  quib::FileSystem& fs = quib::RealFileSystem();
  std::string out;
  std::string err;
  // A lock wait is told as it happens, since a Ctrl+C may end it.
  const auto at_once = [](const std::string& line) {
    (void)quib::WriteStandardError("quibchl: " + line + "\n");
  };
  quib::FileInfo output;
  const bool output_known = quib::StandardOutputInfo(&output).ok();
  const quib::Status run = quib::RunToolbox(fs, quib::ProcessStandardInput(), args, &out, &err,
                                            at_once, output_known ? &output : nullptr,
                                            &quib::ProcessPrograms());
  int status = quib::ExitStatus(run);
  // The output goes out after every file is done. A full disk or a closed standard output is a
  // failed write with its line; a pipe whose reader has gone ends the run with no line. A failed
  // output wins over a run that succeeded or only found differences (diff, check): what was
  // found never reached its reader.
  if (quib::Status s = quib::WriteStandardOutput(out); !s.ok()) {
    const quib::Status failed = quib::StandardStreamFailure(fs, s, "write the standard output");
    if (!failed.message.empty()) err.insert(0, "quibchl: " + failed.message + "\n");
    if (run.ok() || run.is(quib::StatusKind::kDifferences)) status = quib::ExitStatus(failed);
  }
  (void)quib::WriteStandardError(err);
  return status;
}
