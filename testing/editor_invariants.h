// The rules every editor run keeps, checked from outside: a console that watches each key the
// editor reads, and a comparison of the campaign before and after the run.
#ifndef QUIB_TESTING_EDITOR_INVARIANTS_H_
#define QUIB_TESTING_EDITOR_INVARIANTS_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "challenge/challenge_set.h"
#include "console/console.h"
#include "editor/editor.h"
#include "testing/scripted_console.h"

namespace quib {

// A console over a ScriptedConsole. At every key it hands out it notes the editor's current
// mission and, when an option or weapon line is being stepped (read off the screen: the screen's
// quit line on row 20 and the cursor beside a value), that line's slot. A write outside the
// 80x25 grid, a mark on row 25 or a key awaited there (80x24 must show every screen), or a
// mission outside 1..25 is noted as a fault.
class WatchingConsole final : public Console {
 public:
  // The editor whose mission is noted; set once the Editor exists.
  void Watch(const Editor& editor) { editor_ = &editor; }
  ScriptedConsole& screen() { return screen_; }

  void Clear() override { screen_.Clear(); }
  void MoveTo(int column, int row) override { screen_.MoveTo(column, row); }
  void Write(std::string_view bytes) override { screen_.Write(bytes); }
  void WriteChar(std::uint8_t byte) override { screen_.WriteChar(byte); }
  void EndLine() override { screen_.EndLine(); }
  std::uint8_t ReadKey() override;

  // Checks the screen once more; call after the run.
  void Finish();

  const std::set<int>& missions() const { return missions_; }
  // (mission, slot) of every slot that took at least one whole key while being stepped.
  const std::set<std::pair<int, int>>& stepped() const { return stepped_; }
  const std::vector<std::string>& faults() const { return faults_; }
  std::size_t keys_read() const { return keys_read_; }

 private:
  // The slot stepped at the cursor, or 0 when no line is being stepped.
  int SteppedSlot() const;
  void CheckScreen();

  ScriptedConsole screen_;
  const Editor* editor_ = nullptr;
  std::set<int> missions_;
  std::set<std::pair<int, int>> stepped_;
  std::vector<std::string> faults_;
  std::size_t keys_read_ = 0;
  int reported_strays_ = 0;
  bool reported_row25_ = false;
  std::uint8_t prompt_key_ = 0;   // the option key last taken at the screen's prompt
  bool prompt_pending_ = false;   // a 0 was taken at the prompt; its scan code comes next
  bool scan_pending_ = false;     // a 0 was handed out while stepping; its scan code comes next
};

// A campaign for runs to start from: the default one with odd bytes the screens must keep
// (lower case, control codes, bytes above 127 in fields, values outside the ranges in slots).
ChallengeSet InvariantCampaign();

// One line per broken rule of a run that started from before and ended at after:
//   - a byte that no screen edits (terminators, TeamName past its 8th character, slots on no
//     screen) never changes;
//   - only the blocks of missions that were current at some key, and the congratulations text,
//     change; in them a slot changes only when it was stepped;
//   - every changed byte of a text field is a character IsAllowedChar admits, never a..z;
//   - every stepped slot ends inside its line's range.
// Empty when the run kept them all. The watcher's own faults are included.
std::vector<std::string> CheckEditorRun(const ChallengeSet& before, const ChallengeSet& after,
                                        const WatchingConsole& watch);

// What one whole run showed.
struct EditorRun {
  std::vector<std::string> broken;  // as CheckEditorRun gives it, and file faults
  std::size_t keys_read = 0;
  std::set<int> missions;
  std::size_t slots_stepped = 0;
  std::size_t bytes_changed = 0;
  bool saved = false;
};

// Runs the whole editor from its main menu on InvariantCampaign, held as "camp.chl" in memory,
// with keys as the keyboard (the run ends at Quit, Save & Quit or the keys' end), and checks it.
// Also: a saved file holds the edited campaign, an unsaved one its old bytes, and no other file
// is left behind.
EditorRun RunWatchedEditor(std::span<const std::uint8_t> keys);

}  // namespace quib

#endif  // QUIB_TESTING_EDITOR_INVARIANTS_H_
