// The kept edits in the browser: no way out ever runs inside the module (leaving the page
// ends it without a call), so the page keeps them. The module tells it where the watched
// campaign lies in its memory, when a save has put it in the file, and answers, by the
// editor's own rules, whether it is unsaved and which kept edits the run wrote itself.
#include <emscripten.h>

#include <string>

#include "editor/kept_edits.h"
#include "editor/kept_edits_writer.h"

namespace quib {
namespace {

// The page's side (web/modules.js, Module.quibPage): watch(campaign, asLoaded, size) gives
// the addresses in the module's memory of the campaign's bytes and of its bytes as loaded,
// and their size; saved() says a save has put the campaign in its file.
EM_JS(void, quib_page_watch,
      (const std::uint8_t* campaign, const std::uint8_t* as_loaded, std::size_t size), {
        // A module run without the page (a test program under Node) has no one to tell.
        if (Module.quibPage) Module.quibPage.watch(campaign, as_loaded, size);
      });
EM_JS(void, quib_page_saved, (), {
  if (Module.quibPage) Module.quibPage.saved();
});

// The page asks while a frame is drawn (a key awaited), never while a save is under way.
bool NoSaveUnderWay(const WatchedCampaign&) { return false; }

}  // namespace

// Called by WatchForKeptEdits with every field set but watching, which is set just after.
void PrepareWayOutWriter() {
  quib_page_watch(g_watched.campaign, g_watched.as_loaded.data(), g_watched.size);
}

void TellSaved(const WatchedCampaign&) { quib_page_saved(); }

// Never reached in the browser (no way out runs in the module); the file layer's writing.
KeptEditsOutcome WriteKeptEditsOnWayOut(const WatchedCampaign& watched) {
  return WriteKeptEdits(watched);
}

// One thread, and no way out that runs inside the module.
WatchLock::WatchLock() = default;
WatchLock::~WatchLock() = default;

}  // namespace quib

// The page's questions (web/modules.js), asked of the module while it draws or once main has
// returned, never while it is suspended in its key wait.
extern "C" {

// 1 while the watched campaign differs from its bytes as loaded or saved, else 0 (also once
// the user has chosen to leave: nothing is then watched).
EMSCRIPTEN_KEEPALIVE int quib_page_unsaved() {
  return quib::Unsaved(quib::g_watched, quib::NoSaveUnderWay) ? 1 : 0;
}

// The name of the newest kept edits of the watched file in its folder, as FindKeptEdits
// finds them (FILE.save or FILE.save.N, the name cut and marked for a long file), "" for none:
// in the module's fresh folder, those the run wrote itself. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quib_page_kept_edits() {
  static std::string newest;
  newest = quib::FindKeptEdits(quib::RealFileSystem(), quib::g_watched.file).newest;
  return newest.c_str();
}

}  // extern "C"
