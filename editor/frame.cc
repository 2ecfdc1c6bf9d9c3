#include "editor/frame.h"

#include <algorithm>
#include <memory>

#include "challenge/default_set.h"
#include "challenge/file_system.h"
#include "editor/save_file.h"
#include "editor/screen_frame.h"
#include "editor/screens.h"

namespace quib {
namespace {

struct MenuLine {
  int column;
  int row;
  const char* text;
};

constexpr MenuLine kMainMenu[] = {
    {29, 5, "1. Edit Level Texts"},
    {29, 7, "2. Edit Computer Team Details"},
    {29, 9, "3. Edit General Options"},
    {29, 11, "4. Edit Weapons"},
    {29, 13, "5. Edit Congrations Screen"},  // "Congrations" (sic): the original tool's text
    {29, 15, "6. Change Mission"},
    {29, 18, "S. Save & Quit"},
    {29, 20, "Q. Quit"},
};

// Where the main menu shows the line of a failed save.
constexpr int kMessageColumn = 5;
constexpr int kMessageRow = 22;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The message as one line from kMessageColumn to column 80: a longer one loses its middle, so
// that its start (what failed) and its end (the reason and the number) both stay in sight.
std::string FitLine(const std::string& message) {
  constexpr std::size_t kWidth = kScreenColumns - kMessageColumn + 1;
  if (message.size() <= kWidth) return message;
  constexpr char kGap[] = "...";
  constexpr std::size_t kHead = (kWidth - (sizeof kGap - 1)) / 2;
  constexpr std::size_t kTail = kWidth - (sizeof kGap - 1) - kHead;
  return message.substr(0, kHead) + kGap + message.substr(message.size() - kTail);
}

}  // namespace

Status LoadChallenge(Editor& editor, const std::vector<std::string>& args) {
  if (args.size() != 1) return Status::Error(1, "Usage : quibtask [filename]\n\n");
  editor.challenge_file = args[0];
  editor.current_mission = 1;
  editor.quit_flag = false;
  const std::string name = Quoted(editor.challenge_file);

  std::unique_ptr<File> file;
  bool missing = false;
  Status status = OpenExistingFile(editor.fs, editor.challenge_file, &file, &missing);
  if (missing) {
    FillDefaultChallengeSet(editor.challenge_set);
    return Status::Ok();
  }
  if (!status.ok()) {
    return Status::Error(kErrorNotOpen, "cannot open " + name + " for reading and writing: " +
                                            status.message + " (error " +
                                            std::to_string(kErrorNotOpen) + ")");
  }
  auto fail = [&](const char* what, Status s) {
    file->Close();
    return Status::Error(s.code, "cannot " + std::string(what) + " " + name + ": " + s.message +
                                     " (error " + std::to_string(s.code) + ")");
  };
  std::uint64_t size = 0;
  if (status = file->Size(&size); !status.ok()) return fail("get the size of", status);
  if (size / kChallengeSetSize != 1) {
    file->Close();
    return Status::Error(1, "Invalid challenge mode\n");
  }
  // A read may deliver less than asked; only one that delivers nothing means the file ended.
  Bytes image = editor.challenge_set.bytes;
  for (std::size_t done = 0; done < image.size();) {
    std::size_t got = 0;
    if (status = file->ReadAt(done, image.subspan(done), &got); !status.ok()) {
      return fail("read", status);
    }
    if (got == 0) return fail("read", Status::Error(kErrorShortRead, "the file ended early"));
    done += got;
  }
  if (status = file->Close(); !status.ok()) {
    return Status::Error(status.code, "cannot close " + name + ": " + status.message +
                                          " (error " + std::to_string(status.code) + ")");
  }
  return Status::Ok();
}

void MainMenu(Editor& editor) {
  Console& console = editor.console;
  DrawHeader(editor);
  for (const MenuLine& line : kMainMenu) WriteAt(console, line.column, line.row, line.text);
  WritePrompt(console);
  if (!editor.message.empty()) {
    WriteAt(console, kMessageColumn, kMessageRow, FitLine(editor.message));
  }

  const std::uint8_t key = ReadOptionKey(console, ScanCode::kSwallow);
  editor.message.clear();

  switch (key) {
    case '1': EditMissionText(editor); break;
    case '2': EditCpuTeam(editor); break;
    case '3': EditGeneralOptions(editor); break;
    case '4': EditWeapons(editor); break;
    case '5': EditCongratsText(editor); break;
    case '6': ChangeMission(editor); break;
    case 'S': SaveAndQuit(editor); break;
    case 'Q':
    case kKeyEsc: editor.quit_flag = true; break;
    default: break;
  }
}

void ChangeMission(Editor& editor) {
  Console& console = editor.console;
  bool done = false;
  while (!done) {
    console.MoveTo(49, 24);
    console.Write("  ");
    console.MoveTo(49, 24);
    console.WriteInt(editor.current_mission);

    const std::uint8_t key = console.ReadKey();
    if (key == kKeyExtended) {
      const std::uint8_t scan = console.ReadKey();
      if (scan == kScanUp) ++editor.current_mission;
      if (scan == kScanDown) --editor.current_mission;
    } else if (key == kKeyEnter) {
      done = true;
    }
    if (editor.current_mission > kMissions) editor.current_mission = 1;
    if (editor.current_mission < 1) editor.current_mission = kMissions;
  }
}

void SaveAndQuit(Editor& editor) {
  const Status status = SaveChallengeFile(editor.fs, editor.challenge_file, editor.challenge_set);
  if (!status.ok()) {
    editor.message = status.message;
    return;
  }
  editor.quit_flag = true;
}

void RunEditor(Editor& editor) {
  while (!editor.quit_flag) MainMenu(editor);
  editor.console.Clear();
}

}  // namespace quib
