// The one lookup of an option key in a field table: the text screens' fields (text_fields.h),
// the general option lines and the weapon lines (option_fields.h).
#ifndef QUIB_CHALLENGE_FIND_BY_KEY_H_
#define QUIB_CHALLENGE_FIND_BY_KEY_H_

#include <cstdint>
#include <ranges>
#include <type_traits>

namespace quib {

// The first row of table whose .key is the code key, or nullptr. The key is compared as it
// stands: a screen upper-cases the key it reads before it looks it up.
template <std::ranges::forward_range Table>
  requires std::is_lvalue_reference_v<std::ranges::range_reference_t<const Table>>
const std::ranges::range_value_t<Table>* FindByKey(const Table& table, std::uint8_t key) {
  for (const auto& row : table) {
    if (static_cast<std::uint8_t>(row.key) == key) return &row;
  }
  return nullptr;
}

}  // namespace quib

#endif  // QUIB_CHALLENGE_FIND_BY_KEY_H_
