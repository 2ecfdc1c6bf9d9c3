// quibtask: the challenge campaign editor. Wires the editor to the process: arguments, the
// terminal, the ways out it does not choose, and the exit status.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/file_system.h"
#include "base/help_text.h"
#include "base/process.h"
#include "base/status.h"
#include "console/system_console.h"
#include "console/way_out.h"
#include "editor/frame.h"
#include "editor/kept_edits.h"
#include "editor/start_note.h"

namespace {

// A line on standard error, through the process seam (a Windows console gets its characters).
void Say(const std::string& line) { (void)quib::WriteStandardError("quibtask: " + line + "\n"); }

// One line on standard error, once the terminal is the user's again.
int Stop(const quib::Status& status) {
  Say(status.message);
  return quib::ExitStatus(status);
}

// Prints the usage text or the version. A write that fails (a full disk, a closed standard
// output) ends the run with its line and number, as quibchl's and quibpatch's output does.
int Print(const std::string& text) {
  const quib::Status written = quib::WriteStandardOutput(text);
  if (written.ok()) return 0;
  const quib::Status failed =
      quib::StandardStreamFailure(quib::RealFileSystem(), written, "write the standard output");
  if (!failed.message.empty()) Say(failed.message);
  return quib::ExitStatus(failed);
}

// The usage line, then one paragraph wrapped to the console, in this system's words.
std::string Help() {
  return "Usage : quibtask [filename]\n" +
         quib::Wrapped("Edits the Quibstrike challenge campaign in FILENAME (a new one from the "
                       "default campaign when it does not exist) in " +
                       std::string(quib::ConsoleWords()) +
                       " of at least 80x24. On the main menu 1 to 5 open the screens, 6 changes "
                       "the mission, S saves and quits, Q or Esc quits without saving. " +
                       std::string(quib::UnchosenEndWords()) +
                       " keeps unsaved edits in FILENAME.save. A file named --help is given as "
                       "./--help. See " + quib::ManualName("quibtask") + ".");
}

// The start note's line for the end (StartNoteLines::at_end), ready before any way out comes.
char g_note_at_end[quib::kWayOutLineSize / 2];  // room left for the kept edits' line
std::size_t g_note_at_end_size = 0;

// The way out's hook: the kept edits' line, then the start note's for the end on a line of its
// own. Copies only, as a signal handler may.
std::size_t KeepEditsAndSayTheNote(char* line, std::size_t size) {
  std::size_t length = quib::KeepEditsOnWayOut(line, size);
  constexpr char kNextLine[] = "\nquibtask: ";
  const std::size_t gap = length == 0 ? 0 : sizeof kNextLine - 1;
  if (g_note_at_end_size == 0 || length + gap + g_note_at_end_size >= size) return length;
  std::memcpy(line + length, kNextLine, gap);
  std::memcpy(line + length + gap, g_note_at_end, g_note_at_end_size);
  length += gap + g_note_at_end_size;
  line[length] = '\0';
  return length;
}

}  // namespace

// Exit status: 0 after "Save & Quit" or "Quit"; 1 after the usage text, "Invalid challenge
// mode", a missing terminal or a keyboard that went away; a file error's number. A signal whose
// default action ends the process ends it so, after keeping unsaved edits (kept_edits.h); one
// that comes during the last save ends it once the save is done.
int main(int argc, char** argv) {
  const std::vector<std::string> args =
      quib::StartProgram(argc, argv, quib::ClosedPipe::kIsAWayOut);
  switch (quib::RequestOf(quib::ArgumentWords(args))) {
    case quib::Request::kHelp: return Print(Help());
    case quib::Request::kVersion: return Print("quibtask " + std::string(quib::Version()) + "\n");
    case quib::Request::kFile: break;
  }
  const std::unique_ptr<quib::SystemConsole> console = quib::MakeSystemConsole();
  quib::Editor editor(*console, quib::RealFileSystem());

  // Everything start-up says goes out before the terminal is touched.
  const quib::Status loaded = quib::LoadChallenge(editor, args);
  if (loaded.is(quib::StatusKind::kRefusal)) {
    std::fputs(loaded.message.c_str(), stdout);
    std::fflush(stdout);
    if (!editor.refusal_detail.empty()) Say(editor.refusal_detail);
    return quib::ExitStatus(loaded);
  }
  if (!loaded.ok()) return Stop(loaded);

  quib::TakeWaysOut();
  quib::WatchForKeptEdits(quib::RealFileSystem(), editor.challenge_file,
                          editor.challenge_set.bytes);
  const quib::StartNoteLines note =
      quib::StartNote(editor.challenge_file, editor.file_is_new,
                      quib::FindKeptEdits(quib::RealFileSystem(), editor.challenge_file).newest);
  if (note.at_end.size() < sizeof g_note_at_end) {
    g_note_at_end_size = note.at_end.copy(g_note_at_end, sizeof g_note_at_end - 1);
  }
  quib::SetWayOutHook(KeepEditsAndSayTheNote);
  quib::RemoveAbandonedKeptEditsTemporaries(quib::RealFileSystem(), editor.challenge_file);
  editor.message = note.row;
  // Ends a run the user did not choose to end: the edits kept, the terminal given back, then
  // the lines, and a signal held meanwhile acts.
  auto end_unchosen = [&](const std::string& why) {
    const std::string kept = quib::KeepEditsNow();
    console->Close();
    const int status = Stop(quib::Status::Refusal(why + (kept.empty() ? "; nothing saved" : "")));
    if (!kept.empty()) Say(kept);
    if (!note.at_end.empty()) Say(note.at_end);
    quib::ReleaseWaysOut();
    return status;
  };

  if (const quib::Status opened = console->Open(); !opened.ok()) {
    quib::StopWatchingForKeptEdits();  // nothing was edited yet
    quib::ReleaseWaysOut();
    return Stop(opened);
  }
  try {
    quib::RunEditor(editor);
  } catch (const quib::KeyboardClosed& closed) {
    return end_unchosen(closed.what());
  } catch (const std::exception& error) {
    return end_unchosen(error.what());
  }
  quib::StopWatchingForKeptEdits();
  console->Close();
  if (!note.at_end.empty()) Say(note.at_end);
  quib::ReleaseWaysOut();
  return 0;
}
