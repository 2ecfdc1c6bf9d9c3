#include "console/way_out.h"

#include <cstdlib>

namespace quib {

namespace {

ConsoleRestore g_restore_at_exit = nullptr;

void RestoreAtExit() {
  if (g_restore_at_exit != nullptr) g_restore_at_exit();
}

}  // namespace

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
