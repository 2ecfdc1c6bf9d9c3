// The console in the web page: the grid drawn into the page's 25 rows of 80 characters
// (code page 437 glyphs) with the cursor whenever a key is awaited, and the key then awaited
// from the page (ASYNCIFY suspends the editor's loop meanwhile). The page hands over each
// keydown as the Win32 console's fields, so its key rule (console_keys.h) applies as it is.
#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/cp437.h"
#include "console/console_keys.h"
#include "console/page_keys.h"
#include "console/system_console.h"

namespace quib {
namespace {

// The page's side (web/modules.js, Module.quibPage): draw(glyphs, column, row) takes the
// 25x80 UTF-16 glyphs at glyphs, row by row, and the 1-based cursor; key() resolves to the
// next keydown packed as KeyFromPage unpacks it (console/page_keys.h).
EM_JS(void, quib_page_draw, (const char16_t* glyphs, int column, int row), {
  Module.quibPage.draw(glyphs, column, row);
});
EM_ASYNC_JS(int, quib_page_key, (), {
  return await Module.quibPage.key();
});

class WebConsole final : public SystemConsole {
 public:
  // The page is always there to show the screen.
  Status Open() override {
    open_ = true;
    return Status::Ok();
  }
  void Close() override {
    if (!open_) return;
    Present();
    open_ = false;
  }
  std::uint8_t ReadKey() override {
    if (!open_) throw KeyboardClosed("the console is not open");
    Present();
    std::vector<std::uint8_t> codes;
    while (pending_.empty()) {
      codes.clear();
      AppendConsoleKeyCodes(KeyFromPage(static_cast<std::uint32_t>(quib_page_key())), &codes);
      pending_.insert(pending_.end(), codes.begin(), codes.end());
    }
    const std::uint8_t code = pending_.front();
    pending_.pop_front();
    return code;
  }

 private:
  void Present() {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        glyphs_[r * kScreenColumns + c] =
            static_cast<char16_t>(Cp437Glyph(grid().Cell(c + 1, r + 1)));  // all in the BMP
      }
    }
    quib_page_draw(glyphs_, grid().CursorColumn(), grid().CursorRow());
  }

  bool open_ = false;
  char16_t glyphs_[kScreenRows * kScreenColumns] = {};
  std::deque<std::uint8_t> pending_;
};

}  // namespace

std::unique_ptr<SystemConsole> MakeSystemConsole() { return std::make_unique<WebConsole>(); }

}  // namespace quib
