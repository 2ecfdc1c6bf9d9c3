/*
 * Shows the editor's character grid in a screen buffer of its own on the Windows console and turns
 * console key events into the editor's key codes. Opening saves the user's buffer and input mode,
 * arms the restore, and only then changes the console; closing or a way out puts them back. Each
 * key read first draws the grid, then blocks on console input until a code is queued. Drawing
 * compares each row with a copy of what was last written, so the copy must be invalidated whenever
 * the buffer is blanked or replaced.
 */
#include "console/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/console_keys.h"
#include "console/too_small.h"
#include "console/way_out.h"

namespace quib {
namespace {

// The restore that every way out runs, on what was saved while the console was taken: the
// user's screen buffer and the input's modes. g_armed says the console is ours; the restore
// runs once, whichever way out comes first (a control event's comes on a thread of its own,
// after the unsaved edits are kept: way_out.h).
volatile LONG g_armed = 0;
HANDLE g_user_screen = INVALID_HANDLE_VALUE;
HANDLE g_input = INVALID_HANDLE_VALUE;
DWORD g_saved_input_mode = 0;

// The exchange both tests and clears the flag, so when two threads arrive together only one gets 1
// and restores; the other returns at once.
void RestoreConsole() {
  if (InterlockedExchange(&g_armed, 0) == 0) return;
  SetConsoleActiveScreenBuffer(g_user_screen);
  SetConsoleMode(g_input, g_saved_input_mode);
}

// Light grey on black, as the PC's text screen.
constexpr WORD kCellAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

CHAR_INFO Cell(std::uint8_t byte) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(byte));  // all in the BMP
  cell.Attributes = kCellAttributes;
  return cell;
}

}  // namespace

Win32Console::~Win32Console() { Close(); }

Status Win32Console::Open() {
  if (open_) return Status::Ok();
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  // GetConsoleMode fails on a handle redirected to a file or pipe, so these calls also test that
  // both ends are a console. Nothing has been changed yet, so refusing needs no undoing.
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &input_mode) || !GetConsoleMode(output, &output_mode)) {
    return Status::Refusal("the editor needs a console on its standard input and output");
  }
  // Drawing goes to a separate buffer, which leaves the text in the user's own buffer untouched
  // for the restore to show again.
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) {
    return Status::Refusal("cannot make a screen buffer in the console (Windows error " +
                           std::to_string(GetLastError()) + ")");
  }
  // The restore may run on another thread as soon as g_armed is 1, so the three values it reads
  // are stored before that.
  g_user_screen = output;
  g_input = input;
  g_saved_input_mode = input_mode;
  InstallConsoleRestore(RestoreConsole);
  InterlockedExchange(&g_armed, 1);
  // Keys one by one, unechoed; window size changes as events; Ctrl+C stays the system's.
  SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
  if (!SetConsoleActiveScreenBuffer(screen)) {
    // The error is read before the restore and CloseHandle, whose own calls could replace it.
    const DWORD error = GetLastError();
    RestoreConsole();
    CloseHandle(screen);
    return Status::Refusal("cannot show the editor's screen buffer (Windows error " +
                           std::to_string(error) + ")");
  }
  const CONSOLE_CURSOR_INFO cursor{25, TRUE};
  SetConsoleCursorInfo(screen, &cursor);
  input_ = input;
  screen_ = screen;
  // A new buffer holds none of the rows remembered from an earlier opening, so each must be
  // written again.
  shown_valid_.fill(false);
  pending_.clear();
  open_ = true;
  return Status::Ok();
}

void Win32Console::Close() {
  if (!open_) return;
  Present();
  // The user's buffer becomes active again before the editor's handle is closed. If a way out has
  // already restored the console, this call does nothing.
  RestoreConsole();
  CloseHandle(static_cast<HANDLE>(screen_));
  screen_ = nullptr;
  input_ = nullptr;
  open_ = false;
}

std::uint8_t Win32Console::ReadKey() {
  if (!open_) throw KeyboardClosed("the console is not open");
  Present();
  std::vector<std::uint8_t> codes;
  // One batch of records may yield no codes, hence the loop, or several, which stay queued for
  // later calls in the order they came.
  while (pending_.empty()) {
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!ReadConsoleInputW(static_cast<HANDLE>(input_), records, 16, &count) || count == 0) {
      throw KeyboardClosed("the console's input has closed");
    }
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // A resize is redrawn during the wait, which also updates fits_; while the window is too
        // small, key records are dropped instead of reaching an editor the user cannot see.
        Present();
      } else if (record.EventType == KEY_EVENT && fits_) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        ConsoleKeyEvent event;
        event.key_down = key.bKeyDown != FALSE;
        event.repeat = key.wRepeatCount;
        event.virtual_key = key.wVirtualKeyCode;
        event.scan = key.wVirtualScanCode;
        event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
        event.control_state = key.dwControlKeyState;
        codes.clear();
        AppendConsoleKeyCodes(event, &codes);
        pending_.insert(pending_.end(), codes.begin(), codes.end());
      }
    }
  }
  const std::uint8_t code = pending_.front();
  pending_.pop_front();
  return code;
}

// Draws the grid at the window's top left corner, or the too-small lines if it does not fit, and
// returns whether it fits. If the buffer cannot be queried, nothing is drawn and the last answer
// stands.
bool Win32Console::Present() {
  const HANDLE screen = static_cast<HANDLE>(screen_);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return fits_;
  const SMALL_RECT window = info.srWindow;
  // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
  const int width = window.Right - window.Left + 1;
  const int height = window.Bottom - window.Top + 1;
  const bool fits = width >= kScreenColumns && height >= kRowsNeeded;
  const bool moved = window.Left != shown_left_ || window.Top != shown_top_;
  if (!fits || fits != fits_ || moved) {
    // Everything blank before the too-small line or a screen in a new place.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(screen, kCellAttributes, cells, COORD{0, 0}, &done);
    shown_valid_.fill(false);
    shown_left_ = window.Left;
    shown_top_ = window.Top;
  }
  fits_ = fits;
  if (!fits) {
    const std::vector<std::string> text = TooSmallLines(width, height);
    const int shown = std::min(static_cast<int>(text.size()), height);
    for (int r = 0; r < shown; ++r) {
      const std::wstring wide(text[r].begin(), text[r].end());  // ASCII only
      const auto length = static_cast<DWORD>(std::min<int>(static_cast<int>(wide.size()), width));
      DWORD done = 0;
      WriteConsoleOutputCharacterW(screen, wide.data(), length,
                                   COORD{window.Left, static_cast<SHORT>(window.Top + r)}, &done);
    }
    if (shown > 0) {
      // The cursor goes just after the last line shown, kept inside the window: 50 characters in a
      // window 40 wide give column 39.
      const int column = std::min(static_cast<int>(text[shown - 1].size()), width - 1);
      SetConsoleCursorPosition(screen, COORD{static_cast<SHORT>(window.Left + column),
                                             static_cast<SHORT>(window.Top + shown - 1)});
    }
    shown_left_ = -1;  // drawn over: the screen goes up whole once it fits
    return false;
  }
  // Row 25 of the grid is never written, so a window of 24 rows shows the whole screen.
  const int rows = std::min(height, kScreenRows);
  CHAR_INFO row_cells[kScreenColumns];
  for (int r = 0; r < rows; ++r) {
    std::array<std::uint8_t, kScreenColumns> row{};
    for (int c = 0; c < kScreenColumns; ++c) row[c] = grid().Cell(c + 1, r + 1);
    if (shown_valid_[r] && shown_[r] == row) continue;
    for (int c = 0; c < kScreenColumns; ++c) row_cells[c] = Cell(row[c]);
    SMALL_RECT target{window.Left, static_cast<SHORT>(window.Top + r),
                      static_cast<SHORT>(window.Left + kScreenColumns - 1),
                      static_cast<SHORT>(window.Top + r)};
    // A row is remembered only once written, so a failed write leaves the old record and the
    // changed row is tried again at the next draw.
    if (WriteConsoleOutputW(screen, row_cells, COORD{kScreenColumns, 1}, COORD{0, 0}, &target)) {
      shown_[r] = row;
      shown_valid_[r] = true;
    }
  }
  // The grid's cursor is 1-based and the console's 0-based. In a window of 24 rows, a cursor on
  // row 25 is clamped to 24 and lands at offset 23, the last visible row.
  const int column = std::clamp(grid().CursorColumn(), 1, kScreenColumns) - 1;
  const int row = std::clamp(grid().CursorRow(), 1, rows) - 1;
  SetConsoleCursorPosition(screen, COORD{static_cast<SHORT>(window.Left + column),
                                         static_cast<SHORT>(window.Top + row)});
  return true;
}

std::unique_ptr<SystemConsole> MakeSystemConsole() { return std::make_unique<Win32Console>(); }

}  // namespace quib
