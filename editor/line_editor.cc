#include "editor/line_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/ascii_case.h"

#include "editor/console_conventions.h"

namespace quib {
namespace {

constexpr std::size_t kMaxField = 255;

}  // namespace

std::string EditLine(Console& console, int max_length, int column_base, int row,
                     ConstBytes initial_text) {
  // A field shorter than max_length is read as if padded with spaces; nothing longer than the
  // longest field is ever edited.
  const int length = std::clamp(max_length, 0, static_cast<int>(kMaxField));
  std::array<std::uint8_t, kMaxField> field;
  field.fill(' ');
  std::copy_n(initial_text.begin(), std::min<std::size_t>(initial_text.size(), length),
              field.begin());

  // Positions p..length hold spaces at all times; p == length + 1 means the field is full.
  int p = length;
  while (p >= 1 && field[p - 1] == ' ') --p;
  ++p;

  std::uint8_t key = 0;
  do {
    console.MoveTo(column_base + p, row);
    key = console.ReadKey();
    SwallowExtendedKey(console, key);
    const std::optional<std::uint8_t> stored = StoredChar(key);
    if (p <= length && stored) {
      field[p - 1] = *stored;
      console.MoveTo(column_base + p, row);
      console.WriteChar(key);
      ++p;
    } else if (key == kKeyBackspace && p >= 2) {
      --p;
      field[p - 1] = ' ';
      console.MoveTo(column_base + p, row);
      console.WriteChar(' ');
    }
  } while (key != kKeyEnter);

  // The bytes kept from initial_text go back with small letters as capitals too.
  std::string result(static_cast<std::size_t>(length), ' ');
  for (int i = 0; i < length; ++i) result[i] = AsciiUpper(static_cast<char>(field[i]));
  return result;
}

}  // namespace quib
