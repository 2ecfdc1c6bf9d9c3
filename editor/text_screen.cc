/*
 * Runs a text screen from its field table, which supplies the labels, rows, keys and byte ranges.
 * Each pass copies the block out of the challenge set, draws it and handles one key. An edit
 * changes only the copy until the pass ends, and the next pass draws the stored result.
 */
#include "editor/text_screen.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "challenge/find_by_key.h"
#include "editor/line_editor.h"
#include "editor/console_conventions.h"

namespace quib {
namespace {

constexpr int kQuitLineColumn = 7;
constexpr int kQuitLineRow = 20;
constexpr char kQuitLine[] = "Q: Quit Text Editor";

// The largest block a text screen works on.
constexpr std::size_t kMaxBlock = std::max({kMissionTextSize, kCpuTeamSize, kCongratsSize});

// The length comes from bytes, so a zero byte does not end the text; the view owns nothing.
std::string_view AsText(ConstBytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

void RunTextScreen(Editor& editor, const TextScreen& screen) {
  Console& console = editor.console;
  std::array<std::uint8_t, kMaxBlock> storage;
  // block_size must not exceed kMaxBlock, or this view would run past storage.
  const Bytes work(storage.data(), screen.block_size);
  bool leave = false;
  while (!leave) {
    DrawHeader(editor);
    const Bytes block = TextBlockBytes(editor.challenge_set, screen.block, editor.current_mission);
    std::copy(block.begin(), block.end(), work.begin());

    for (const TextField& field : screen.fields) {
      std::string line = field.label;
      line += AsText(FieldBytes(work, field));
      WriteAt(console, screen.label_column, field.row, line);
    }
    WriteAt(console, kQuitLineColumn, kQuitLineRow, kQuitLine);
    WritePrompt(console);

    // The scan code of a special key stays unread: it is the next pass's option key.
    const std::uint8_t key = ReadOptionKey(console, ScanCode::kKeep);
    if (key == 'Q' || key == kKeyEsc) {
      leave = true;
    } else if (const TextField* field = FindByKey(screen.fields, key)) {
      const Bytes bytes = FieldBytes(work, *field);
      const std::string text = EditLine(console, static_cast<int>(field->editable),
                                        screen.column_base, field->row, bytes);
      // Reads exactly editable characters, so text must hold at least that many.
      std::copy_n(text.begin(), field->editable, bytes.begin());
    }
    // Also reached when quitting or after an unmatched key, where it puts back unchanged bytes.
    std::copy(work.begin(), work.end(), block.begin());
  }
}

}  // namespace quib
