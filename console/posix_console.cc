#include "console/posix_console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/posix_key_wait.h"
#include "console/too_small.h"
#include "console/way_out.h"

namespace quib {
namespace {

// The restore that every way out runs. Only async-signal-safe calls, on data prepared while the
// terminal was taken: the strings that leave the alternate screen and show the cursor, and the
// terminal modes found at the start. g_armed says the terminal is ours; the restore runs once.
volatile std::sig_atomic_t g_armed = 0;
char g_restore_bytes[256];
std::size_t g_restore_length = 0;
struct termios g_saved_modes;
constexpr int kTerminalFd = STDOUT_FILENO;  // ncurses sets its modes and writes on this one
constexpr int kKeyboardFd = STDIN_FILENO;

// Also waits out a terminal another program has set to non-blocking.
void RestoreTerminal() {
  if (!g_armed) return;
  g_armed = 0;
  // Nothing more can be done for the screen if this gives up; the modes still follow.
  WriteAllSignalSafe(kTerminalFd, g_restore_bytes, g_restore_length);
  tcsetattr(kTerminalFd, TCSANOW, &g_saved_modes);
}

// Appends a terminfo string without its padding marks ("$<5>").
void AppendCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (g_restore_length < sizeof g_restore_bytes) g_restore_bytes[g_restore_length++] = *p;
  }
}

}  // namespace

// The terminal's bytes, for the key decoder, read here rather than by ncurses: the wait for
// them is the key wait during which held signals act (posix_key_wait.h). Resizes are handled here,
// as they arrive between bytes: the screen is drawn again, and while it does not fit, typed
// bytes are dropped. A terminal set to non-blocking (by this program's start or by another
// program on the same terminal) is waited on, never taken for a closed one.
class TerminalConsole::Input final : public ByteSource {
 public:
  explicit Input(TerminalConsole& console) : console_(console) {}

  int Next(int timeout_ms) override {
    for (;;) {
      if (next_ < length_) {
        const int byte = buffer_[next_++];
        if (!console_.fits_) continue;
        return byte;
      }
      switch (WaitForKeyInput(kKeyboardFd, timeout_ms)) {
        case KeyWait::kTimedOut: return kNoByte;
        case KeyWait::kResized:
          console_.Resize();
          if (timeout_ms >= 0) return kNoByte;
          continue;
        case KeyWait::kReady: break;
      }
      const ssize_t n = read(kKeyboardFd, buffer_, sizeof buffer_);
      if (n > 0) {
        next_ = 0;
        length_ = static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      AcceptHeldSignals();  // a hang-up ends the editor by its SIGHUP
      throw KeyboardClosed("the terminal's input has closed");
    }
  }

 private:
  TerminalConsole& console_;
  unsigned char buffer_[64];
  std::size_t next_ = 0;
  std::size_t length_ = 0;
};

TerminalConsole::TerminalConsole() = default;

TerminalConsole::~TerminalConsole() { Close(); }

Status TerminalConsole::Open() {
  if (open_) return Status::Ok();
  if (!isatty(STDIN_FILENO) || !isatty(kTerminalFd)) {
    return Status::Refusal("the editor needs a terminal on its standard input and output");
  }
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (tcgetattr(kTerminalFd, &g_saved_modes) != 0) {
    const int error = errno;
    return Status::Refusal("cannot read the terminal's modes: " + ErrnoText(error));
  }
  // The restore for exit and every way out, before ncurses starts, which then leaves SIGINT,
  // SIGTERM and SIGWINCH to us (it only takes signals still at their default).
  InstallConsoleRestore(RestoreTerminal);
  {
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      tcsetattr(kTerminalFd, TCSANOW, &g_saved_modes);
      const char* term = std::getenv("TERM");
      return Status::Refusal(std::string("cannot use the terminal (TERM=") +
                                  (term != nullptr ? term : "") + ")");
    }
    set_term(screen_);
    g_restore_length = 0;
    AppendCapability("cnorm");
    AppendCapability("rmcup");
    g_armed = 1;
    cbreak();
    // Ctrl+S and Ctrl+Q reach the editor as keys, never stopping the output while later keys
    // still act unseen. Kept as the program's mode, so it holds again after a suspend.
    struct termios modes;
    if (tcgetattr(kTerminalFd, &modes) == 0) {
      modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
      tcsetattr(kTerminalFd, TCSANOW, &modes);
      def_prog_mode();
    }
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // keys arrive as bytes, decoded by KeyDecoder
    meta(stdscr, TRUE);
    curs_set(1);
  }
  input_ = std::make_unique<Input>(*this);
  decoder_ = std::make_unique<KeyDecoder>(*input_, EscapeWaitMs(std::getenv("ESCDELAY")));
  open_ = true;
  return Status::Ok();
}

void TerminalConsole::Close() {
  if (!open_) return;
  Present();
  {
    // Signals are held here (TakeWaysOut), so no way out gives the terminal back twice.
    endwin();
    g_armed = 0;
    tcsetattr(kTerminalFd, TCSANOW, &g_saved_modes);
  }
  delscreen(screen_);
  screen_ = nullptr;
  decoder_.reset();
  input_.reset();
  open_ = false;
}

std::uint8_t TerminalConsole::ReadKey() {
  if (!open_) throw KeyboardClosed("the terminal is not open");
  Present();
  return decoder_->ReadKey();
}

void TerminalConsole::Resize() {
  struct winsize size {};
  if (ioctl(kTerminalFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  Present();
}

bool TerminalConsole::Present() {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  // erase, not clear: the next refresh then sends only the cells that differ from the screen.
  werase(stdscr);
  fits_ = height >= kRowsNeeded && width >= kScreenColumns;
  if (!fits_) {
    const std::vector<std::string> text = TooSmallLines(width, height);
    const int shown = std::min(static_cast<int>(text.size()), height);
    for (int r = 0; r < shown; ++r) mvwaddnstr(stdscr, r, 0, text[r].c_str(), width);
    if (shown > 0) {
      wmove(stdscr, shown - 1, std::min(static_cast<int>(text[shown - 1].size()), width - 1));
    }
    wrefresh(stdscr);
    return false;
  }
  // Row 25 of the grid is never written, so a terminal of 24 rows shows the whole screen.
  const int rows = std::min(height, kScreenRows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const std::uint8_t byte = grid().Cell(c + 1, r + 1);
      if (byte == 0 || byte == ' ') continue;  // erase left it blank
      if (utf8_) {
        const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(byte)), L'\0'};
        cchar_t cell;
        setcchar(&cell, glyph, A_NORMAL, 0, nullptr);
        mvwadd_wch(stdscr, r, c, &cell);  // ERR in the bottom-right cell, though it draws
      } else {
        mvwaddch(stdscr, r, c, static_cast<chtype>(static_cast<unsigned char>(Cp437Ascii(byte))));
      }
    }
  }
  wmove(stdscr, std::clamp(grid().CursorRow(), 1, rows) - 1,
        std::clamp(grid().CursorColumn(), 1, kScreenColumns) - 1);
  wrefresh(stdscr);
  return true;
}

std::unique_ptr<SystemConsole> MakeSystemConsole() { return std::make_unique<TerminalConsole>(); }

}  // namespace quib
