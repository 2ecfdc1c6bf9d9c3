#include "editor/text_screen.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "editor/frame.h"
#include "editor/line_editor.h"

namespace quib {
namespace {

constexpr int kQuitLineColumn = 7;
constexpr int kQuitLineRow = 20;
constexpr char kQuitLine[] = "Q: Quit Text Editor";
constexpr int kPromptColumn = 5;
constexpr int kPromptRow = 23;
constexpr char kPrompt[] = "Enter Option : ";

// The largest block a text screen works on.
constexpr std::size_t kMaxBlock = std::max({kMissionTextSize, kCpuTeamSize, kCongratsSize});

std::string_view AsText(ConstBytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

const TextField* FieldForKey(const TextScreen& screen, std::uint8_t key) {
  for (const TextField& field : screen.fields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

}  // namespace

void RunTextScreen(Editor& editor, const TextScreen& screen) {
  Console& console = editor.console;
  std::array<std::uint8_t, kMaxBlock> storage;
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
    WriteAt(console, kPromptColumn, kPromptRow, kPrompt);
    PlacePromptCursor(console);

    const std::uint8_t key = UpperKey(console.ReadKey());
    console.WriteChar(key);
    if (key == 'Q' || key == kKeyEsc) {
      leave = true;
    } else if (const TextField* field = FieldForKey(screen, key)) {
      const Bytes bytes = FieldBytes(work, *field);
      const std::string text =
          EditLine(console, static_cast<std::int16_t>(field->editable),
                   static_cast<std::int16_t>(screen.column_base),
                   static_cast<std::uint8_t>(field->row), bytes);
      std::copy_n(text.begin(), field->editable, bytes.begin());
    }
    std::copy(work.begin(), work.end(), block.begin());
  }
}

}  // namespace quib
