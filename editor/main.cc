// quibtask: the challenge campaign editor. Wires the editor to the process: arguments, the
// terminal, and the exit status.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "editor/frame.h"
#include "editor/terminal_console.h"

namespace {

// One line on standard error, once the terminal is the user's again.
int Stop(const quib::Status& status) {
  std::fprintf(stderr, "quibtask: %s\n", status.message.c_str());
  return quib::ExitStatus(status);
}

}  // namespace

// Exit status: 0 after "Save & Quit" or "Quit"; 1 after the usage text, "Invalid challenge
// mode", a missing terminal or a keyboard that went away (nothing saved); a file error's number.
// SIGINT, SIGTERM and SIGHUP end the program by that signal, without saving.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  quib::TerminalConsole console;
  quib::Editor editor(console, quib::RealFileSystem());

  // Everything start-up says goes out before the terminal is touched.
  const quib::Status loaded = quib::LoadChallenge(editor, args);
  if (loaded.is(quib::StatusKind::kRefusal)) {
    std::fputs(loaded.message.c_str(), stdout);
    return quib::ExitStatus(loaded);
  }
  if (!loaded.ok()) return Stop(loaded);

  if (const quib::Status opened = console.Open(); !opened.ok()) return Stop(opened);
  try {
    quib::RunEditor(editor);
  } catch (const quib::KeyboardClosed& closed) {
    console.Close();
    return Stop(quib::Status::Refusal(std::string(closed.what()) + "; nothing saved"));
  } catch (const std::exception& error) {
    console.Close();
    return Stop(quib::Status::Refusal(std::string(error.what()) + "; nothing saved"));
  }
  console.Close();
  return 0;
}
