// The console on a real terminal (ncurses, wide characters): the 80x25 grid kept in memory,
// shown as code page 437 glyphs when a key is awaited, and the terminal always given back.
#ifndef QUIB_CONSOLE_POSIX_CONSOLE_H_
#define QUIB_CONSOLE_POSIX_CONSOLE_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/status.h"
#include "console/console.h"
#include "console/key_decoder.h"
#include "console/system_console.h"

struct screen;  // ncurses' SCREEN

namespace quib {

// Only one may be open at a time (it owns the process's terminal). Output goes to the grid
// only; ReadKey presents the grid (sending the terminal only the cells that changed) and then
// waits. The screens never write row 25, so 80x24 is enough: a smaller terminal shows a
// message asking for at least 80x24 (and saying that Ctrl+C leaves) until it is resized; a
// larger one shows the screen at its top left.
class TerminalConsole final : public SystemConsole {
 public:
  TerminalConsole();
  ~TerminalConsole() override;  // Close()
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes the terminal on standard input and output: installs the restore for every way out
  // (exit, and every signal TakeWaysOut takes) first, then the alternate screen, keys
  // unechoed and unbuffered. Fails when there is no usable terminal.
  Status Open() override;
  // Shows the grid once more (so a cleared grid leaves a cleared screen), then gives the
  // terminal back as it was found. Safe to call when not open and more than once.
  void Close() override;

  // Throws KeyboardClosed when the input has gone (end of file, a read error). Waits on a
  // terminal set to non-blocking. The escape wait is ESCDELAY's (EscapeWaitMs).
  std::uint8_t ReadKey() override;

 private:
  class Input;
  // Draws the grid (or the too-small line) into ncurses and refreshes; true when the grid
  // fits the terminal.
  bool Present();
  // Takes the terminal's new size and presents the grid again.
  void Resize();

  bool open_ = false;
  bool utf8_ = false;
  bool fits_ = true;
  ::screen* screen_ = nullptr;
  std::unique_ptr<Input> input_;
  std::unique_ptr<KeyDecoder> decoder_;
};

}  // namespace quib

#endif  // QUIB_CONSOLE_POSIX_CONSOLE_H_
