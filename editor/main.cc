// quibtask: the challenge campaign editor. Wires the editor to the process: arguments, the
// terminal, and the exit status.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "challenge/file_system.h"
#include "editor/frame.h"
#include "editor/terminal_console.h"

namespace {

// One line on standard error, once the terminal is the user's again.
int Stop(int status, const std::string& message) {
  std::fprintf(stderr, "quibtask: %s\n", message.c_str());
  return status;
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
  if (!loaded.ok()) {
    if (loaded.code == 1) {
      std::fputs(loaded.message.c_str(), stdout);
      return 1;
    }
    return Stop(loaded.code, loaded.message);
  }

  if (const quib::Status opened = console.Open(); !opened.ok()) {
    return Stop(opened.code, opened.message);
  }
  try {
    quib::RunEditor(editor);
  } catch (const quib::KeyboardClosed& closed) {
    console.Close();
    return Stop(1, std::string(closed.what()) + "; nothing saved");
  } catch (const std::exception& error) {
    console.Close();
    return Stop(1, std::string(error.what()) + "; nothing saved");
  }
  console.Close();
  return 0;
}
