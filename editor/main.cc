// quibtask: the challenge campaign editor. Wires the editor to the process: arguments, the
// terminal, and the exit status.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/file_system.h"
#include "base/process.h"
#include "base/status.h"
#include "editor/frame.h"
#include "editor/system_console.h"

namespace {

// One line on standard error, once the terminal is the user's again.
int Stop(const quib::Status& status) {
  std::fprintf(stderr, "quibtask: %s\n", status.message.c_str());
  return quib::ExitStatus(status);
}

constexpr char kHelp[] =
    "Usage : quibtask [filename]\n"
    "Edits the Quibstrike challenge campaign in FILENAME (a new one from the default\n"
    "campaign when it does not exist) in an 80x25 terminal. On the main menu 1 to 5\n"
    "open the screens, 6 changes the mission, S saves and quits, Q or Esc quits\n"
    "without saving. A file named --help is given as ./--help. See quibtask(1).\n";

}  // namespace

// Exit status: 0 after "Save & Quit" or "Quit"; 1 after the usage text, "Invalid challenge
// mode", a missing terminal or a keyboard that went away (nothing saved); a file error's number.
// SIGINT, SIGTERM and SIGHUP end the program by that signal, without saving.
int main(int argc, char** argv) {
  const std::vector<std::string> args = quib::StartProgram(argc, argv);
  switch (quib::RequestOf(quib::ArgumentWords(args))) {
    case quib::Request::kHelp: return std::fputs(kHelp, stdout) < 0 ? 1 : 0;
    case quib::Request::kVersion:
      return std::printf("quibtask %s\n", std::string(quib::Version()).c_str()) < 0 ? 1 : 0;
    case quib::Request::kFile: break;
  }
  const std::unique_ptr<quib::SystemConsole> console = quib::MakeSystemConsole();
  quib::Editor editor(*console, quib::RealFileSystem());

  // Everything start-up says goes out before the terminal is touched.
  const quib::Status loaded = quib::LoadChallenge(editor, args);
  if (loaded.is(quib::StatusKind::kRefusal)) {
    std::fputs(loaded.message.c_str(), stdout);
    return quib::ExitStatus(loaded);
  }
  if (!loaded.ok()) return Stop(loaded);

  if (const quib::Status opened = console->Open(); !opened.ok()) return Stop(opened);
  try {
    quib::RunEditor(editor);
  } catch (const quib::KeyboardClosed& closed) {
    console->Close();
    return Stop(quib::Status::Refusal(std::string(closed.what()) + "; nothing saved"));
  } catch (const std::exception& error) {
    console->Close();
    return Stop(quib::Status::Refusal(std::string(error.what()) + "; nothing saved"));
  }
  console->Close();
  return 0;
}
