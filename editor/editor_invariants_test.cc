// Seeded random key streams through the whole editor, checked against the rules every run keeps;
// and the check itself shown to catch each kind of broken rule.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/text_fields.h"
#include "editor/frame.h"
#include "testing/editor_invariants.h"
#include "testing/memory_file_system.h"

namespace quib {
namespace {

// Keys as a user might press them: menu and field keys, Enter, Backspace, the special keys the
// screens know and some they do not, letters in both cases, any other code now and then.
std::vector<std::uint8_t> RandomKeys(std::mt19937& random, std::size_t count) {
  static const std::string kOptionKeys = "1234567890ABCDEFGHIJPLabcdefghijpl";
  static const std::uint8_t kScans[] = {kScanUp,   kScanDown, kScanPgUp, kScanPgDn, kScanLeft,
                                        kScanRight, kScanHome, kScanF1,  kScanDelete, '1'};
  std::vector<std::uint8_t> keys;
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  while (keys.size() < count) {
    const int kind = pick(100);
    if (kind < 30) {
      keys.push_back(static_cast<std::uint8_t>(kOptionKeys[pick(static_cast<int>(kOptionKeys.size()))]));
    } else if (kind < 50) {
      keys.push_back(kKeyExtended);
      keys.push_back(kScans[pick(std::size(kScans))]);
    } else if (kind < 62) {
      keys.push_back(kKeyEnter);
    } else if (kind < 68) {
      keys.push_back(kKeyBackspace);
    } else if (kind < 72) {
      keys.push_back(pick(2) ? 'Q' : kKeyEsc);  // leaves a screen; at the menu, ends the run
    } else if (kind < 73) {
      keys.push_back('S');
    } else {
      // Typed characters; those that would end the run at the main menu stay rare.
      std::uint8_t code = static_cast<std::uint8_t>(kind < 90 ? ' ' + pick(95) : pick(256));
      if (std::string_view("QqSs\x1b").find(static_cast<char>(code)) != std::string_view::npos) {
        code = '6';
      }
      keys.push_back(code);
    }
  }
  return keys;
}

TEST(EditorInvariantsTest, RandomKeyStreamsKeepEveryRule) {
  std::mt19937 random(20261222);
  std::set<int> missions;
  std::size_t stepped = 0, changed = 0, saved = 0, keys_read = 0;
  for (int run = 0; run < 400; ++run) {
    // Each run starts on a mission of its own, then goes where its keys take it.
    std::vector<std::uint8_t> script = {'6'};
    for (int up = run % kMissions; up > 0; --up) script.insert(script.end(), {0, kScanUp});
    script.push_back(kKeyEnter);
    const std::vector<std::uint8_t> keys = RandomKeys(random, 600);
    script.insert(script.end(), keys.begin(), keys.end());
    const EditorRun result = RunWatchedEditor(script);
    for (const std::string& line : result.broken) ADD_FAILURE() << "run " << run << ": " << line;
    if (!result.broken.empty()) break;
    missions.insert(result.missions.begin(), result.missions.end());
    stepped += result.slots_stepped;
    changed += result.bytes_changed;
    saved += result.saved;
    keys_read += result.keys_read;
  }
  // The streams reach far enough for the rules to mean something.
  EXPECT_EQ(missions.size(), static_cast<std::size_t>(kMissions));
  EXPECT_GT(stepped, 100u);
  EXPECT_GT(changed, 1000u);
  EXPECT_GT(saved, 10u);
  EXPECT_GT(keys_read, 400u * 100);
}

// What no run may do to the screen, planted: each is a fault of the watcher.
TEST(EditorInvariantsTest, ScreenFaultsAreReported) {
  const struct {
    const char* what;
    int column;
    int row;
    bool write;
    const char* expected;
  } cases[] = {
      {"a mark on row 25", 40, 25, true, "a mark on row 25"},
      {"a key awaited on row 25", 1, 25, false, "a key awaited on row 25"},
      {"a mark on row 24 is fine", 80, 24, true, nullptr},
  };
  for (const auto& c : cases) {
    WatchingConsole watch;
    watch.screen().Keys("Q");
    watch.MoveTo(c.column, c.row);
    if (c.write) watch.Write("x");
    if (c.write) watch.MoveTo(1, 1);
    watch.ReadKey();
    watch.Finish();
    if (c.expected == nullptr) {
      EXPECT_TRUE(watch.faults().empty()) << c.what;
    } else {
      ASSERT_EQ(watch.faults().size(), 1u) << c.what;
      EXPECT_NE(watch.faults()[0].find(c.expected), std::string::npos) << watch.faults()[0];
    }
  }
}

// A short real run, then one planted change to what it left: the check must name it.
TEST(EditorInvariantsTest, EachBrokenRuleIsReported) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    const char* expected;
  };
  const std::size_t header = MissionLineOffset(1, 1);
  const Case cases[] = {
      {"terminator of line 1", header + 30, 'A', "no screen edits"},
      {"terminator of the password", MissionTextOffset(1) + kPasswordOffset + 8, 'A',
       "no screen edits"},
      {"TeamName character 9", TeamFieldOffset(1, TeamField::TeamName) + 8, 'A',
       "no screen edits"},
      {"slot 1, on no screen", SlotOffset(1, 1), 7, "no screen edits"},
      {"congratulations terminator", CongratsLineOffset(10) + 32, 'A', "no screen edits"},
      {"mission 3's header", MissionLineOffset(3, 1), 'B', "never the current one"},
      {"mission 25's weapon", SlotOffset(25, 31), 3, "never the current one"},
      {"a lower-case letter", header + 1, 'a', "typing cannot leave"},
      {"a control code", header + 2, 0x02, "typing cannot leave"},
      {"a code typing drops", header + 2, '#', "typing cannot leave"},
      {"points never stepped", SlotOffset(1, 16), 0x33, "never stepped"},
      {"points stepped past 10000", SlotOffset(1, 49) + 1, 0x30, "outside 500..10000"},
  };
  // Mission 1 current throughout; its text screen opened and left, its points stepped once.
  const std::vector<std::uint8_t> keys = {'1', 'Q', '3', '1', kKeyEnter, 'Q', 'Q'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChallengeSet before = InvariantCampaign();
    MemoryFileSystem fs;
    fs.AddFile("camp.chl", std::vector<std::uint8_t>(before.bytes.begin(), before.bytes.end()));
    WatchingConsole console;
    Editor editor(console, fs);
    console.Watch(editor);
    ASSERT_TRUE(LoadChallenge(editor, {"camp.chl"}).ok());
    for (const std::uint8_t key : keys) console.screen().Key(key);
    RunEditor(editor);
    console.Finish();
    ASSERT_EQ(CheckEditorRun(before, editor.challenge_set, console), std::vector<std::string>{});
    ASSERT_EQ(console.stepped(), (std::set<std::pair<int, int>>{{1, 49}}));

    ChallengeSet after = editor.challenge_set;
    after.bytes[c.offset] = c.value;
    const std::vector<std::string> broken = CheckEditorRun(before, after, console);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0].find(c.expected), std::string::npos) << broken[0];
  }
}

}  // namespace
}  // namespace quib
