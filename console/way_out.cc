#include "console/way_out.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/replace_file.h"

namespace quib {

namespace {

ConsoleRestore g_restore_at_exit = nullptr;
WayOutHook g_hook = nullptr;
ConsoleRestore g_restore = nullptr;

constexpr char kProgram[] = "quibtask: ";
// The line a way out writes: the program's name, the hook's line, a newline.
char g_line[sizeof kProgram + kWayOutLineSize + 1];

void RestoreAtExit() {
  if (g_restore_at_exit != nullptr) g_restore_at_exit();
}

}  // namespace

void SetWayOutHook(WayOutHook hook) { g_hook = hook; }

void SetWayOutRestore(ConsoleRestore restore) { g_restore = restore; }

void TakeTheWayOutSteps(WayOutWriter write_line) {
  RemovePendingTemporary();  // first: on a full disk its room may be what the edits need
  constexpr std::size_t kStart = sizeof kProgram - 1;
  const std::size_t length =
      g_hook != nullptr ? std::min(g_hook(g_line + kStart, kWayOutLineSize), kWayOutLineSize - 1)
                        : 0;
  if (g_restore != nullptr) g_restore();
  if (length > 0) {
    std::memcpy(g_line, kProgram, kStart);
    g_line[kStart + length] = '\n';
    write_line(g_line, kStart + length + 1);
  }
}

void InstallConsoleRestore(ConsoleRestore restore) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_restore_at_exit = restore;
  std::atexit(RestoreAtExit);
  TakeWaysOut();
  SetWayOutRestore(restore);
}

}  // namespace quib
