// Any bytes as the keyboard of the whole editor, from the main menu on a fixed campaign: no
// crash, no hang, and every rule of testing/editor_invariants.h kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "testing/editor_invariants.h"

// More keys than this add little but time per run.
constexpr std::size_t kMaxKeys = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quib::EditorRun run =
      quib::RunWatchedEditor(std::span<const std::uint8_t>(data, size < kMaxKeys ? size : kMaxKeys));
  if (!run.broken.empty()) {
    for (const std::string& line : run.broken) std::fprintf(stderr, "broken: %s\n", line.c_str());
    std::abort();
  }
  return 0;
}
