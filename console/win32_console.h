// The console on Windows (the Win32 console API, no curses): the 80x25 grid kept in memory,
// drawn into a screen buffer of its own as code page 437 glyphs, and the user's console always
// given back.
#ifndef QUIB_CONSOLE_WIN32_CONSOLE_H_
#define QUIB_CONSOLE_WIN32_CONSOLE_H_

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

#include "base/status.h"
#include "console/console.h"
#include "console/system_console.h"

namespace quib {

// Only one may be open at a time (it owns the process's console). Output goes to the grid only;
// ReadKey presents the grid (writing only the rows that changed, whole rows of cells with
// WriteConsoleOutputW) and then waits for key events (ReadConsoleInputW). A console window
// smaller than 80x24 (too_small.h) shows the terminal console's message asking for more room
// until it is resized; a larger one shows the screen at its top left.
class Win32Console final : public SystemConsole {
 public:
  Win32Console() = default;
  ~Win32Console() override;  // Close()
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  // Takes the console on standard input and output: installs the restore for every way out
  // (exit, Ctrl+C, Ctrl+Break, closing the window, logoff, shutdown, a crash) first, then a
  // screen buffer of its own made active (the user's stays as it was), keys unechoed and
  // unbuffered. Fails when standard input or output is no console.
  Status Open() override;
  // Shows the grid once more, then makes the user's screen buffer active again and gives the
  // input its modes back. Safe to call when not open and more than once.
  void Close() override;

  // Throws KeyboardClosed when the console's input has gone.
  std::uint8_t ReadKey() override;

 private:
  // Draws the grid (or the too-small line) and places the cursor; true when the grid fits.
  bool Present();

  bool open_ = false;
  bool fits_ = true;
  void* input_ = nullptr;   // the console's input (HANDLE)
  void* screen_ = nullptr;  // the screen buffer of the editor (HANDLE)
  // What each row of the window shows now, as the grid's bytes; a row never drawn (or drawn
  // over by the too-small line) is not valid and is written whole next time.
  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> shown_{};
  std::array<bool, kScreenRows> shown_valid_{};
  int shown_left_ = -1;  // the window's top-left cell when the rows were drawn
  int shown_top_ = -1;
  std::deque<std::uint8_t> pending_;  // codes decoded from one event, not yet read
};

}  // namespace quib

#endif  // QUIB_CONSOLE_WIN32_CONSOLE_H_
