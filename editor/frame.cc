#include "editor/frame.h"

#include <algorithm>
#include <memory>

#include "base/command_line.h"
#include "base/cp437.h"
#include "base/escaped_text.h"
#include "base/file_lock.h"
#include "base/file_system.h"
#include "base/replace_file.h"
#include "challenge/default_set.h"
#include "editor/kept_edits.h"
#include "editor/console_conventions.h"
#include "editor/screens.h"
#include "editor/start_note.h"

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
    {29, 13, "5. Edit Congrations Screen"},  // "Congrations": spelt so on purpose
    {29, 15, "6. Change Mission"},
    {29, 18, "S. Save & Quit"},
    {29, 20, "Q. Quit"},
};

// The message drawn as one line from kMessageColumn to column 80, its characters as the PC
// draws them (a file name's too, never its UTF-8 bytes one by one): a longer one loses its
// middle, so that its start (what failed) and its end (the reason and the number) both stay
// in sight.
std::string FitLine(const std::string& message) {
  const std::string drawn = Cp437FromUtf8(message);
  constexpr std::size_t kWidth = kMessageWidth;
  if (drawn.size() <= kWidth) return drawn;
  constexpr char kGap[] = "...";
  constexpr std::size_t kHead = (kWidth - (sizeof kGap - 1)) / 2;
  constexpr std::size_t kTail = kWidth - (sizeof kGap - 1) - kHead;
  return drawn.substr(0, kHead) + kGap + drawn.substr(drawn.size() - kTail);
}

}  // namespace

Status LoadChallenge(Editor& editor, const std::vector<std::string>& args) {
  const std::vector<std::string> words = ArgumentWords(args);
  if (words.size() != 1) return Status::Refusal("Usage : quibtask [filename]\n\n");
  editor.challenge_file = words[0];
  editor.current_mission = 1;
  editor.quit_flag = false;
  editor.file_is_new = false;
  editor.refusal_detail.clear();
  const std::string& name = editor.challenge_file;

  std::unique_ptr<File> file;
  const Status opened = OpenExistingFile(editor.fs, name, OpenMode::kReadWrite, &file);
  if (!opened.ok() && !opened.is(StatusKind::kNotFound)) return opened;
  auto stop = [&](const Status& s) {
    if (file) (void)file->Close();  // the failure reported is s
    return s;
  };
  // The file a save may write: the one opened here, reached the way the name leads now.
  FileIdentity& identity = editor.challenge_identity;
  if (Status s = IdentifyFile(editor.fs, name, &identity); !s.ok()) return stop(s);
  FileInfo info;
  if (file) {
    if (Status s = file->Info(&info); !s.ok()) return stop(s.In("look up", name));
  }
  if (file ? !identity.exists || identity.file.device != info.device ||
                 identity.file.inode != info.inode
           : identity.exists) {
    return stop(Status::FileError(kErrorNotOpen, "it was replaced while it was opened")
                    .In("open", name, " for reading and writing"));
  }
  // A save writes only while the file holds what was read here, or, for a new one, while
  // nothing has appeared under its name.
  identity.check_seen = true;
  identity.seen.reset();
  if (!file) {
    FillDefaultChallengeSet(editor.challenge_set);
    editor.file_is_new = true;
    return Status::Ok();
  }
  auto fail = [&](const char* operation, const Status& s) {
    (void)file->Close();  // the failure reported is the one above
    return s.In(operation, name);
  };
  const std::uint64_t size = info.size;
  if (!EditorLoadsSize(size)) {
    (void)file->Close();
    FileInfo info;
    const bool regular = !editor.fs.Stat(name, &info).ok() || info.is_regular;
    editor.refusal_detail = QuotedName(name) + " " +
                            (regular ? "holds " + std::to_string(size) + " bytes"
                                     : std::string("is not a regular file")) +
                            "; a challenge file holds " + std::to_string(kChallengeSetSize) +
                            " bytes (" + NewCampaignWay() + ")";
    return Status::Refusal("Invalid challenge mode\n");
  }
  // Read under a shared lock, so that a rewrite in place by another of our programs is never
  // seen part way; then kept open until the save, so that no file put in its place can reuse
  // its inode and pass for it.
  bool locked = false;
  if (Status s = LockForReading(editor.fs, *file, name, &locked); !s.ok()) {
    (void)file->Close();
    editor.refusal_detail = s.message;  // on standard error; nothing on the screen
    return Status::Refusal("");
  }
  // Every byte, those past the campaign's too: the save compares them all.
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(size));
  if (Status s = ReadFully(*file, 0, seen); !s.ok()) return fail("read", s);
  if (locked) (void)file->Unlock();
  std::copy_n(seen.begin(), editor.challenge_set.bytes.size(), editor.challenge_set.bytes.begin());
  identity.seen = std::move(seen);
  identity.held = std::move(file);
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
  // Only the key right after the warning that the file changed replaces it.
  const bool replace_changed = editor.replace_changed;
  editor.replace_changed = false;

  switch (key) {
    case '1': EditMissionText(editor); break;
    case '2': EditCpuTeam(editor); break;
    case '3': EditGeneralOptions(editor); break;
    case '4': EditWeapons(editor); break;
    case '5': EditCongratsText(editor); break;
    case '6': ChangeMission(editor); break;
    case 'S': SaveAndQuit(editor, replace_changed); break;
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

void SaveAndQuit(Editor& editor, bool replace_changed) {
  // From the moment the file holds the campaign the edits count as saved: a way out before
  // the save returns keeps nothing.
  FileIdentity& identity = editor.challenge_identity;
  identity.check_seen = !replace_changed;
  BeginKeptEditsSave();
  const Status status =
      ReplaceFile(editor.fs, editor.challenge_file, &identity, editor.challenge_set.bytes,
                  "quibtask");
  EndKeptEditsSave(status.ok());
  identity.check_seen = true;
  if (status.is(StatusKind::kChanged)) {
    // Nothing was written: the edits go beside the file, and the user decides.
    const KeptAside kept = KeepEditsAside();
    editor.message = ChangedNote(editor.challenge_file, kept.name, kept.line);
    editor.replace_changed = true;
    return;
  }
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
