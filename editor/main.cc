// quibtask: the challenge campaign editor. Wires the editor to the process: arguments, the
// terminal, and the exit status.
#include <cstdio>
#include <string>
#include <vector>

#include "challenge/file_system.h"
#include "editor/frame.h"
#include "editor/memory_console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  quib::MemoryConsole console;
  quib::Editor editor(console, quib::RealFileSystem());
  const quib::Status status = quib::LoadChallenge(editor, args);
  if (!status.ok()) {
    if (status.code == 1) {
      std::fputs(status.message.c_str(), stdout);
    } else {
      std::fprintf(stderr, "quibtask: %s\n", status.message.c_str());
    }
    return status.code;
  }
  std::fputs("quibtask: the terminal console is not built yet\n", stderr);
  return 1;
}
