// The kept edits in the browser: no way out ever runs inside the module (leaving the page
// ends it without a call), so the page keeps them: told once where the watched campaign lies
// in the module's memory, it reads it after every frame and on leaving, and stores it in the
// browser's storage while it differs from the campaign as loaded or saved.
#include <emscripten.h>

#include "editor/kept_edits_writer.h"

namespace quib {
namespace {

// The page's side (web/page.js, Module.quibPage.watch): addresses in the module's memory
// of the campaign's bytes, its bytes as loaded (or saved), their size, and the two flags (each
// a sig_atomic_t, a 32-bit int) that say the campaign is watched and a save is under way.
EM_JS(void, quib_page_watch,
      (const std::uint8_t* campaign, const std::uint8_t* as_loaded, std::size_t size,
       const volatile std::sig_atomic_t* watching, const volatile std::sig_atomic_t* saving),
      {
        // A module run without the page (a test program under Node) has no one to tell.
        if (Module.quibPage) Module.quibPage.watch(campaign, as_loaded, size, watching, saving);
      });

}  // namespace

// Called by WatchForKeptEdits with every field set but watching, which is set just after.
void PrepareWayOutWriter() {
  static_assert(sizeof(std::sig_atomic_t) == 4, "the page reads the flags as 32-bit ints");
  quib_page_watch(g_watched.campaign, g_watched.as_loaded.data(), g_watched.size,
                  &g_watched.watching, &g_watched.saving);
}

// Never reached in the browser (no way out runs in the module); the file layer's writing.
KeptEditsOutcome WriteKeptEditsOnWayOut(const WatchedCampaign& watched) {
  return WriteKeptEdits(watched);
}

// One thread, and no way out that runs inside the module.
WatchLock::WatchLock() = default;
WatchLock::~WatchLock() = default;

}  // namespace quib
