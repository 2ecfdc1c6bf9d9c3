/*
 * Drives the whole editor with a scripted keyboard and judges the run from outside, by what the
 * console saw at each key and by comparing the campaign's bytes before and after. The console
 * reads the mission from the editor it watches, but works out from the drawn screen and the cursor
 * which slot a key steps. The comparison looks up a role for each byte, built from the option,
 * weapon and text tables, and accepts a change only if the console's notes explain it. The editor
 * must be given to the console before the run, and the console finished after it, or missions and
 * the last screen go unchecked.
 */
#include "testing/editor_invariants.h"

#include <array>

#include "challenge/default_set.h"
#include "challenge/find_by_key.h"
#include "challenge/option_fields.h"
#include "challenge/text_fields.h"
#include "editor/frame.h"
#include "testing/memory_file_system.h"

namespace quib {
namespace {

// Where the cursor waits for an option key, just after "Enter Option : " (seen from outside).
constexpr int kPromptCursorColumn = 20;
// Column and row together tell a key for the prompt from a key for a value: on the two slot
// screens, a key awaited anywhere else counts as a step of the option last chosen.
constexpr int kPromptCursorRow = 23;

enum class Screen { Other, Options, Weapons };

// Tells the screens apart by the text drawn on row 20 alone, so a change to either quit line must
// be made here too, or no step on that screen is noted.
Screen ShownScreen(const ScriptedConsole& screen) {
  const std::string quit_line = screen.Row(20);
  if (quit_line.find("Q: Quit Options Editor") != std::string::npos) return Screen::Options;
  if (quit_line.find("Q: Quit Weapon Editor") != std::string::npos) return Screen::Weapons;
  return Screen::Other;
}

// Slots count from 1, which leaves 0 free to mean that the key is on no line of this screen, as
// for the prompt key 0 before an option is chosen.
int SlotForKey(Screen screen, std::uint8_t key) {
  if (screen == Screen::Options) {
    if (const OptionLine* line = FindByKey(kOptionLines, key)) return line->slot;
  }
  if (screen == Screen::Weapons) {
    if (const WeaponLine* line = FindByKey(kWeaponLines, key)) return line->slot;
  }
  return 0;
}

// What a byte of the image is to the screens.
struct ByteRole {
  // The default matters: a byte that no table marks stays kFixed, and a change to it is reported.
  enum Kind { kFixed, kText, kSlot } kind = kFixed;
  int mission = 0;  // 1..25; 0 for the congratulations text
  int slot = 0;
};

using RoleMap = std::array<ByteRole, kChallengeSetSize>;

// Only the editable bytes of a field are marked. What follows them, such as a terminator, keeps
// kFixed.
void MarkText(RoleMap& roles, std::size_t block, std::span<const TextField> fields, int mission) {
  for (const TextField& field : fields) {
    for (std::size_t i = 0; i < field.editable; ++i) {
      roles[block + field.offset + i] = {ByteRole::kText, mission, 0};
    }
  }
}

// Marks all four bytes of the slot, since one step can change several: going from 256 to 255
// alters two of them.
void MarkSlot(RoleMap& roles, int mission, int slot) {
  for (std::size_t i = 0; i < kSlotSize; ++i) {
    roles[SlotOffset(mission, slot) + i] = {ByteRole::kSlot, mission, slot};
  }
}

// Built once, on the first call, and shared by later runs; the roles depend only on the tables,
// not on a campaign.
const RoleMap& Roles() {
  static const RoleMap roles = [] {
    RoleMap map{};
    for (int m = 1; m <= kMissions; ++m) {
      MarkText(map, MissionTextOffset(m), kMissionTextFields, m);
      MarkText(map, CpuTeamOffset(m), kCpuTeamFields, m);
      for (const OptionLine& line : kOptionLines) MarkSlot(map, m, line.slot);
      for (const WeaponLine& line : kWeaponLines) MarkSlot(map, m, line.slot);
    }
    // Mission 0 exempts this text from the check that the mission was current at some key.
    MarkText(map, kCongratsOffset, kCongratsFields, 0);
    return map;
  }();
  return roles;
}

// The range a slot's screen line keeps it in; false for a slot on no line.
bool SlotRange(int slot, std::int32_t* minimum, std::int32_t* maximum) {
  // Option lines carry a range each, while the weapon lines below share the one ammunition range.
  for (const OptionLine& line : kOptionLines) {
    if (line.slot == slot) {
      *minimum = line.minimum;
      *maximum = line.maximum;
      return true;
    }
  }
  for (const WeaponLine& line : kWeaponLines) {
    if (line.slot == slot) {
      *minimum = kAmmoMinimum;
      *maximum = kAmmoMaximum;
      return true;
    }
  }
  return false;
}

std::string Where(std::size_t offset) {
  return "byte " + std::to_string(offset);
}

}  // namespace

// Screen, mission and cursor are read before the key is taken, because they show what the editor
// was waiting for. When the script has ended the read throws, so that last wait adds nothing to
// the key count, the missions or the stepped slots.
std::uint8_t WatchingConsole::ReadKey() {
  CheckScreen();
  // The flag is shared with the search for marks in CheckScreen, so a run reports row 25 once at
  // most, whichever comes first.
  if (screen_.CursorRow() == kScreenRows && !reported_row25_) {
    faults_.push_back("a key awaited on row 25 at key " + std::to_string(keys_read_));
    reported_row25_ = true;
  }
  // Without a watched editor each key is put down to mission 1.
  const int mission = editor_ ? editor_->current_mission : 1;
  if (mission < 1 || mission > kMissions) {
    faults_.push_back("current mission " + std::to_string(mission) + " at key " +
                      std::to_string(keys_read_));
  }
  const Screen shown = ShownScreen(screen_);
  const bool at_prompt =
      screen_.CursorColumn() == kPromptCursorColumn && screen_.CursorRow() == kPromptCursorRow;
  const std::uint8_t key = screen_.ReadKey();  // throws KeyboardClosed at the script's end
  ++keys_read_;
  missions_.insert(mission);

  if (shown == Screen::Other) {
    // Leaving the two slot screens forgets the option and any half-read key, so the next visit
    // starts from an unchosen option.
    prompt_pending_ = scan_pending_ = false;
    prompt_key_ = 0;
  } else if (at_prompt) {
    // An option key, or a 0 whose scan code the prompt drops unread as an option.
    scan_pending_ = false;
    // This byte is the scan code of a 0 taken just before. It must not be looked up as an option,
    // even if its value equals a letter's code.
    if (prompt_pending_) {
      prompt_pending_ = false;
      prompt_key_ = 0;
    } else {
      prompt_pending_ = key == kKeyExtended;
      // Letters are folded to upper case, so 'b' (98) is looked up as 'B' (66).
      prompt_key_ = static_cast<std::uint8_t>(key >= 'a' && key <= 'z' ? key - 32 : key);
    }
  } else if (const int slot = SlotForKey(shown, prompt_key_); slot != 0) {
    // The slot is brought into range after every whole key: a plain code, or 0 and its scan.
    if (scan_pending_) {
      scan_pending_ = false;
      stepped_.insert({mission, slot});
    } else if (key == kKeyExtended) {
      // The 0 alone is not yet a step. If the script ends here, the slot may still hold an
      // out-of-range value without breaking a rule.
      scan_pending_ = true;
    } else {
      stepped_.insert({mission, slot});
    }
  }
  return key;
}

// The screen drawn after the last key is seen by no ReadKey, so it is checked here.
void WatchingConsole::Finish() { CheckScreen(); }

void WatchingConsole::CheckScreen() {
  // The console's count only grows within a run, so the difference is reported: with 3 already
  // reported and 5 now, the fault says 2.
  if (screen_.StrayWrites() != reported_strays_) {
    faults_.push_back(std::to_string(screen_.StrayWrites() - reported_strays_) +
                      " writes outside 80x25 before key " + std::to_string(keys_read_));
    reported_strays_ = screen_.StrayWrites();
  }
  // Row 25 stays blank, so that a terminal of 80x24 shows every screen whole.
  if (!reported_row25_) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (screen_.Cell(column, kScreenRows) != 0) {
        faults_.push_back("a mark on row 25 before key " + std::to_string(keys_read_));
        reported_row25_ = true;
        break;
      }
    }
  }
}

ChallengeSet InvariantCampaign() {
  ChallengeSet set;
  // The defaults go in first, since filling them later would overwrite the odd values set below.
  FillDefaultChallengeSet(set);
  // Mission 1: lower case and a control code in the header, a byte above 127 in the password.
  MissionLine(set, 1, 1)[3] = 'q';
  MissionLine(set, 1, 1)[5] = 0x01;
  Password(set, 1)[2] = 0xB2;
  // Mission 2: a team name with lower case, a captain ending in a control code.
  TeamFieldBytes(set, 2, TeamField::TeamName)[1] = 'x';
  TeamFieldBytes(set, 2, TeamField::Captain)[17] = 0x7F;
  // Slots outside their lines' ranges, and slots no screen shows.
  SetSlot(set, 1, 49, 123456);     // points above 10000
  SetSlot(set, 1, 18, -7);         // CPU controller below 0
  SetSlot(set, 2, 12, 65536 + 70); // move time: low 16 bits 70, the whole slot not
  SetSlot(set, 1, 31, 26);         // bazooka above 25
  SetSlot(set, 2, 38, -2);         // sheep below On
  SetSlot(set, 1, 1, -1);
  SetSlot(set, 2, 42, 0x7FFFFFFF);
  // The congratulations text: a lower-case letter.
  CongratsLine(set, 3)[0] = 'z';
  return set;
}

// Compares end states, so a byte that was changed and then put back passes unnoticed. Each changed
// byte yields one line at most, from the first rule it breaks.
std::vector<std::string> CheckEditorRun(const ChallengeSet& before, const ChallengeSet& after,
                                        const WatchingConsole& watch) {
  std::vector<std::string> broken = watch.faults();
  const RoleMap& roles = Roles();
  for (std::size_t i = 0; i < kChallengeSetSize; ++i) {
    if (before.bytes[i] == after.bytes[i]) continue;
    const ByteRole& role = roles[i];
    const std::string change = Where(i) + " changed from " + std::to_string(before.bytes[i]) +
                               " to " + std::to_string(after.bytes[i]);
    if (role.kind == ByteRole::kFixed) {
      broken.push_back(change + ", though no screen edits it");
      continue;
    }
    if (role.mission != 0 && !watch.missions().contains(role.mission)) {
      broken.push_back(change + ", in mission " + std::to_string(role.mission) +
                       ", never the current one");
      continue;
    }
    if (role.kind == ByteRole::kText) {
      const std::uint8_t c = after.bytes[i];
      if (!IsAllowedChar(c) || (c >= 'a' && c <= 'z')) {
        broken.push_back(change + ", a character typing cannot leave");
      }
    } else if (!watch.stepped().contains({role.mission, role.slot})) {
      broken.push_back(change + ", slot " + std::to_string(role.slot) + " never stepped");
    }
  }
  // Stepped slots are checked even if their bytes did not change. Slot 49 of mission 1 starts at
  // 123456, so a step that leaves it there is reported.
  for (const auto& [mission, slot] : watch.stepped()) {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    const std::int32_t value = Slot(after, mission, slot);
    if (!SlotRange(slot, &minimum, &maximum)) {
      broken.push_back("slot " + std::to_string(slot) + " stepped, though on no screen");
    } else if (value < minimum || value > maximum) {
      broken.push_back("slot " + std::to_string(slot) + " of mission " + std::to_string(mission) +
                       " stepped to " + std::to_string(value) + ", outside " +
                       std::to_string(minimum) + ".." + std::to_string(maximum));
    }
  }
  return broken;
}

EditorRun RunWatchedEditor(std::span<const std::uint8_t> keys) {
  const ChallengeSet before = InvariantCampaign();
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", std::vector<std::uint8_t>(before.bytes.begin(), before.bytes.end()));
  WatchingConsole console;
  Editor editor(console, fs);
  // Must come before RunEditor, or all keys would be counted for mission 1.
  console.Watch(editor);
  EditorRun run;
  // A campaign that did not load intact would make the later comparison meaningless, so the run
  // stops with the counts still at zero.
  if (Status s = LoadChallenge(editor, {"camp.chl"}); !s.ok() || editor.challenge_set != before) {
    run.broken.push_back("the campaign did not load: " + s.message);
    return run;
  }
  for (const std::uint8_t key : keys) console.screen().Key(key);
  // Running out of keys is a normal end. Editor, console and file system live outside the try
  // block, so their state can still be examined.
  try {
    RunEditor(editor);
  } catch (const KeyboardClosed&) {
  }
  console.Finish();

  run.broken = CheckEditorRun(before, editor.challenge_set, console);
  run.keys_read = console.keys_read();
  run.missions = console.missions();
  run.slots_stepped = console.stepped().size();
  for (std::size_t i = 0; i < kChallengeSetSize; ++i) {
    // The comparison adds 1 for each byte that differs and 0 otherwise.
    run.bytes_changed += before.bytes[i] != editor.challenge_set.bytes[i];
  }
  // A save is recognised from the log, either as a rename or as a direct write to the file. Lines
  // are logged before an operation is checked, so an attempt counts as well.
  for (const std::string& line : fs.log) {
    run.saved = run.saved || line.starts_with("rename ") || line.starts_with("write camp.chl");
  }
  const std::vector<std::uint8_t> file = fs.Contents("camp.chl");
  const ChallengeSet& expected = run.saved ? editor.challenge_set : before;
  if (file != std::vector<std::uint8_t>(expected.bytes.begin(), expected.bytes.end())) {
    run.broken.push_back(run.saved ? "the saved file differs from the edited campaign"
                                   : "the file changed though it was not saved");
  }
  // Catches a temporary that a save made and neither renamed nor removed.
  if (fs.Paths() != std::vector<std::string>{"camp.chl"}) {
    run.broken.push_back("files other than camp.chl were left behind");
  }
  return run;
}

}  // namespace quib
