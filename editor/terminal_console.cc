#include "editor/terminal_console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/cp437.h"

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

// The signals after which the program ends (without saving), and those of a crash.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                   SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void RestoreTerminal() {
  if (!g_armed) return;
  g_armed = 0;
  std::size_t done = 0;
  while (done < g_restore_length) {
    const ssize_t n = write(kTerminalFd, g_restore_bytes + done, g_restore_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nothing more can be done for the screen; the modes still follow
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(kTerminalFd, TCSANOW, &g_saved_modes);
}

// Restores, then lets the signal do what it does by default (end the process, or dump core).
// The signal stays blocked until the handler returns, so the default action happens then.
void OnSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminal();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

void RestoreAtExit() { RestoreTerminal(); }

sigset_t HandledSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandledSignals) sigaddset(&set, s);
  return set;
}

// Registers the restore for exit and every handled signal. Done before ncurses starts, which
// then leaves SIGINT and SIGTERM to us (it only takes signals still at their default). A signal
// the program was started with ignored (nohup, a background job) stays ignored.
void InstallRestore() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreAtExit);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_mask = HandledSignalSet();
  for (int s : kHandledSignals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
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

// Blocks the handled signals for the lifetime of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    const sigset_t set = HandledSignalSet();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

constexpr int kDefaultEscapeDelayMs = 25;

}  // namespace

// The terminal's bytes, for the key decoder. Resizes are handled here, as they arrive between
// bytes: the screen is drawn again, and while it does not fit, typed bytes are dropped.
class TerminalConsole::Input final : public ByteSource {
 public:
  explicit Input(TerminalConsole& console) : console_(console) {}

  int Next(int timeout_ms) override {
    for (;;) {
      wtimeout(stdscr, timeout_ms);
      errno = 0;
      const int c = wgetch(stdscr);
      if (c == KEY_RESIZE) {
        console_.Present();
        if (timeout_ms >= 0) return kNoByte;
        continue;
      }
      if (c == ERR) {
        if (timeout_ms >= 0) return kNoByte;
        if (errno == EINTR) continue;
        throw KeyboardClosed("the terminal's input has closed");
      }
      if (c < 0 || c > 0xFF) continue;  // no other key codes come with the keypad off
      if (!console_.fits_) continue;
      return c;
    }
  }

 private:
  TerminalConsole& console_;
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
  InstallRestore();
  {
    SignalsBlocked blocked;
    set_escdelay(kDefaultEscapeDelayMs);  // before the terminal starts, so ESCDELAY still wins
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
  decoder_ = std::make_unique<KeyDecoder>(*input_, get_escdelay());
  open_ = true;
  return Status::Ok();
}

void TerminalConsole::Close() {
  if (!open_) return;
  Present();
  {
    SignalsBlocked blocked;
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

void TerminalConsole::Clear() { grid_.Clear(); }
void TerminalConsole::MoveTo(int column, int row) { grid_.MoveTo(column, row); }
void TerminalConsole::Write(std::string_view bytes) { grid_.Write(bytes); }
void TerminalConsole::WriteChar(std::uint8_t byte) { grid_.WriteChar(byte); }
void TerminalConsole::EndLine() { grid_.EndLine(); }

std::uint8_t TerminalConsole::ReadKey() {
  if (!open_) throw KeyboardClosed("the terminal is not open");
  Present();
  return decoder_->ReadKey();
}

bool TerminalConsole::Present() {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  // erase, not clear: the next refresh then sends only the cells that differ from the screen.
  werase(stdscr);
  fits_ = height >= kScreenRows && width >= kScreenColumns;
  if (!fits_) {
    const std::string line = "Needs at least " + std::to_string(kScreenColumns) + "x" +
                             std::to_string(kScreenRows) + "; the terminal is " +
                             std::to_string(width) + "x" + std::to_string(height);
    mvwaddnstr(stdscr, 0, 0, line.c_str(), width);
    wmove(stdscr, 0, std::min(static_cast<int>(line.size()), width - 1));
    wrefresh(stdscr);
    return false;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const std::uint8_t byte = grid_.Cell(c + 1, r + 1);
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
  wmove(stdscr, std::clamp(grid_.CursorRow(), 1, kScreenRows) - 1,
        std::clamp(grid_.CursorColumn(), 1, kScreenColumns) - 1);
  wrefresh(stdscr);
  return true;
}

std::unique_ptr<SystemConsole> MakeSystemConsole() { return std::make_unique<TerminalConsole>(); }

}  // namespace quib
