/*
 * Draws fixed text by moving the cursor for each piece, so no write after the clear depends on
 * where the last one ended.
 */
#include "editor/console_conventions.h"

#include <string>

#include "base/ascii_case.h"

namespace quib {

void DrawHeader(Editor& editor) {
  Console& console = editor.console;
  console.Clear();
  WriteAt(console, 30, 1, "Quibstrike");
  WriteAt(console, 26, 2, "Custom Challenge Mode Editor");
  WriteAt(console, 31, 24, "Current Mission : " + std::to_string(editor.current_mission));
}

void WriteAt(Console& console, int column, int row, std::string_view text) {
  console.MoveTo(column, row);
  console.Write(text);
  console.EndLine();
}

void WritePrompt(Console& console) { WriteAt(console, kPromptColumn, kPromptRow, kPrompt); }

std::uint8_t ReadOptionKey(Console& console, ScanCode scan_code) {
  // WriteAt ended the prompt's line and left the cursor on row 24, so it must go back to column
  // 20.
  console.MoveTo(kPromptCursorColumn, kPromptRow);
  std::uint8_t key = console.ReadKey();
  // The scan code is dropped, not returned: a special key echoes and returns its 0, which
  // upper-casing leaves alone.
  if (scan_code == ScanCode::kSwallow) SwallowExtendedKey(console, key);
  key = UpperKey(key);
  console.WriteChar(key);
  return key;
}

void SwallowExtendedKey(Console& console, std::uint8_t key) {
  if (key == kKeyExtended) console.ReadKey();
}

std::uint8_t UpperKey(std::uint8_t key) {
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(key)));
}

}  // namespace quib
