// Any bytes as a challenge file: loaded, every screen of every mission drawn and left, saved.
// What is saved is what was loaded, and nothing is drawn outside the 80x25 screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/frame.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_console.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quib;  // the entry point libFuzzer calls lives outside the namespace
  MemoryFileSystem fs;
  fs.AddFile("camp.chl", std::vector<std::uint8_t>(data, data + size));
  ScriptedConsole console;
  Editor editor(console, fs);
  const Status loaded = LoadChallenge(editor, {"camp.chl"});
  if (!loaded.ok()) {
    Require(loaded.is(StatusKind::kRefusal) && size / kChallengeSetSize != 1, "a file of one image refused");
    Require(fs.Contents("camp.chl") == std::vector<std::uint8_t>(data, data + size),
            "a refused file changed");
    return 0;
  }
  Require(size / kChallengeSetSize == 1, "a file of the wrong size loaded");
  const ChallengeSet image = editor.challenge_set;
  Require(std::equal(image.bytes.begin(), image.bytes.end(), data), "loaded bytes differ");

  // Each screen opened and left at once, on every mission in turn, then Save & Quit.
  for (int mission = 1; mission <= kMissions; ++mission) {
    console.Keys("1Q2Q3Q4Q5Q6");
    console.Special(kScanUp);
    console.Key(kKeyEnter);
  }
  console.Keys("S");
  RunEditor(editor);
  Require(console.KeysLeft() == 0 && editor.quit_flag, "the run did not end at Save & Quit");
  Require(console.StrayWrites() == 0, "a cell outside 80x25 was written");
  Require(editor.challenge_set == image, "drawing changed the campaign");
  Require(editor.current_mission == 1, "25 mission steps did not come round to mission 1");
  const std::vector<std::uint8_t> saved = fs.Contents("camp.chl");
  Require(saved == std::vector<std::uint8_t>(image.bytes.begin(), image.bytes.end()),
          "the saved file is not the loaded image");
  Require(fs.Paths() == std::vector<std::string>{"camp.chl"}, "a file was left behind");
  return 0;
}
