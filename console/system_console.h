// The console the editor runs in, chosen by the build: the terminal through ncurses on POSIX
// (posix_console.h), the Win32 console on Windows (win32_console.h), the page in a browser.
#ifndef QUIB_CONSOLE_SYSTEM_CONSOLE_H_
#define QUIB_CONSOLE_SYSTEM_CONSOLE_H_

#include <memory>

#include "base/status.h"
#include "console/cell_grid.h"

namespace quib {

// A console that owns the process's screen and keyboard while open: only one at a time. What
// the editor writes goes to the cell grid; the console shows the grid when a key is awaited.
class SystemConsole : public GridConsole {
 public:
  // Takes the screen and keyboard, having first installed their restore for every way out;
  // a refusal when there is none to take (no terminal or console window).
  virtual Status Open() = 0;
  // Shows the grid once more, then gives the screen and keyboard back as they were found.
  // Safe to call when not open and more than once.
  virtual void Close() = 0;
};

// This system's console, not yet open.
std::unique_ptr<SystemConsole> MakeSystemConsole();

}  // namespace quib

#endif  // QUIB_CONSOLE_SYSTEM_CONSOLE_H_
