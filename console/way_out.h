// The way out: how an end the user does not choose (a signal; on Windows a control event or a
// crash) reaches the program, gives the console back and ends the process.
#ifndef QUIB_CONSOLE_WAY_OUT_H_
#define QUIB_CONSOLE_WAY_OUT_H_

#include <cstddef>

namespace quib {

// Takes every way out. On POSIX: every signal whose default action ends the process (one the
// process was started with ignored stays ignored). A signal sent from outside is held until
// the program waits for a key (posix_key_wait.h), so it never lands in the middle of a key's work
// or of a save; a fault (SIGSEGV and the like) acts where it happens. On Windows: Ctrl+C,
// Ctrl+Break, a closed window, logoff, shutdown and a crash. Every way out then, once:
// removes the temporary of a save under way (RemovePendingTemporary), calls the hook
// (SetWayOutHook), gives the console back (the restore of InstallConsoleRestore), writes the
// hook's line on standard error after "quibtask: " when there is one, and ends the process
// as the signal does by default (Ctrl+C and Ctrl+Break with the status Windows gives a
// program Ctrl+C ended). Only the first call does anything.
void TakeWaysOut();
// Stops holding signals: one that came since the last key wait acts now.
void ReleaseWaysOut();

// Windows only: the console control handler TakeWaysOut sets, which Windows calls on a thread
// of its own with the event (CTRL_C_EVENT 0, CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2, ...),
// named here for a test to call as Windows does. The first call takes the way out; Ctrl+C
// and Ctrl+Break then end the process, any other event returns 0 (FALSE), which leaves the
// end to the system's handler (after a closed window, Windows ends the process itself). A
// later call waits for the end the first one brings.
int OnConsoleControl(unsigned long event);

// What the program keeps on a way out. It must do only what may be done there: on POSIX it
// runs in a signal handler (async-signal-safe calls, nothing allocated), on Windows on a
// thread of its own. It fills line (NUL-ended, at most size bytes with the NUL) with the
// line to show, without the program's name and the newline, and returns its length (0:
// nothing to say). nullptr for nothing to keep.
using WayOutHook = std::size_t (*)(char* line, std::size_t size);
void SetWayOutHook(WayOutHook hook);
// The room the hook's line gets.
inline constexpr std::size_t kWayOutLineSize = 40 * 1024;

// How a way out gives the console back: must be async-signal-safe on POSIX; runs once.
using ConsoleRestore = void (*)();
// For a system console taking the screen: runs restore at exit and on every way out, and
// takes the ways out (TakeWaysOut). Only the first call does anything.
void InstallConsoleRestore(ConsoleRestore restore);
// Sets the restore a way out runs, alone (each system's part; InstallConsoleRestore uses it).
void SetWayOutRestore(ConsoleRestore restore);

// For each system's delivery, once, when a way out comes: the steps every way out takes, in
// order, on every system: removes the temporary of a save under way, calls the hook, gives
// the console back, and hands write_line the line "quibtask: " + the hook's line + a newline
// when the hook had something to say. Allocates nothing and calls only what the hook and the
// restore call (async-signal-safe where they are), so a signal handler may run it.
using WayOutWriter = void (*)(const char* line, std::size_t size);
void TakeTheWayOutSteps(WayOutWriter write_line);

}  // namespace quib

#endif  // QUIB_CONSOLE_WAY_OUT_H_
