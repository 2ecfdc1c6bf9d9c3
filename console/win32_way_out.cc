// The way out on Windows: the console's control handler (Ctrl+C, Ctrl+Break, closing the
// window, logoff, shutdown) and the crash filter. Windows runs a control handler on a thread
// of its own, not inside the interrupted code; the hook takes its own lock.
#include <windows.h>

#include <string_view>

#include "base/process.h"
#include "console/way_out.h"

namespace quib {
namespace {

// g_ending lets only the first way out act.
volatile LONG g_ending = 0;
volatile LONG g_taken = 0;

// The line as every program's messages go: a console shows its characters, a file gets its bytes.
void SayOnStandardError(const char* text, std::size_t length) {
  (void)WriteStandardError(std::string_view(text, length));
}

// Every way out: the temporary of a save under way removed, the hook, the console given back,
// then the line. Only the first way out does it; true for that one.
bool TakeTheWayOut() {
  if (InterlockedExchange(&g_ending, 1) != 0) return false;
  TakeTheWayOutSteps(SayOnStandardError);
  return true;
}

BOOL WINAPI OnControl(DWORD event) { return OnConsoleControl(event); }

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  (void)exception;
  TakeTheWayOut();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Ctrl+C and Ctrl+Break end the program without saving, as SIGINT does on POSIX, with the
// status Windows gives a program Ctrl+C ended (cmd shows -1073741510); closing the window,
// logoff and shutdown leave the end to the system's handler. A second event while the first
// is handled waits for the end the first brings.
int OnConsoleControl(unsigned long event) {
  if (!TakeTheWayOut()) {
    Sleep(INFINITE);
    return TRUE;
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

// Windows holds no event until a key wait: a control event comes on its own thread, and the
// hook's lock lets it read what it keeps only between the main thread's calls.
void TakeWaysOut() {
  if (InterlockedExchange(&g_taken, 1) != 0) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

void ReleaseWaysOut() {}

}  // namespace quib
