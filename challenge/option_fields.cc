/*
 * Turns raw option slots into the text a screen prints. OptionValueText picks the path by kind:
 * for a named kind it narrows the slot with Low16, asks that kind's name function, and falls back
 * to decimal when no name comes back. Ammunition goes through AmmoText instead.
 */
#include "challenge/option_fields.h"

#include <cstddef>
#include <initializer_list>

namespace quib {
namespace {

// A value's name is the one at that index in names, so the order of each caller's list is its
// mapping. The returned view outlives the list because the callers pass string literals.
std::optional<std::string_view> NameOf(std::int16_t value,
                                       std::initializer_list<std::string_view> names) {
  if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return std::nullopt;
  return names.begin()[value];
}

}  // namespace

std::optional<std::string_view> ControllerName(std::int16_t value) {
  return NameOf(value, {"GOOD", "OKAY", "POOR"});
}

std::optional<std::string_view> DelayName(std::int16_t value) {
  return NameOf(value, {"OFF", "1", "2", "3"});
}

std::optional<std::string_view> SwitchName(std::int16_t value) {
  return NameOf(value, {"OFF", "ON"});
}

std::optional<std::string_view> MineDelayName(std::int16_t value) {
  return NameOf(value, {"OFF", "1", "2", "3", "RANDOM"});
}

std::string MoveTimeText(std::int16_t value) {
  return value == 70 ? std::string("INFINITE") : std::to_string(value);
}

std::int16_t Low16(std::int32_t slot) {
  // Reduces modulo 65536 before taking the sign, so 65537 becomes 1 and 32768 becomes -32768.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(slot)));
}

std::string OptionValueText(OptionDisplay kind, std::int32_t slot) {
  const std::int16_t value = Low16(slot);
  std::optional<std::string_view> name;
  switch (kind) {
    case OptionDisplay::Number: return std::to_string(slot);
    case OptionDisplay::MoveTime: return MoveTimeText(value);
    case OptionDisplay::Controller: name = ControllerName(value); break;
    case OptionDisplay::Delay: name = DelayName(value); break;
    case OptionDisplay::Switch: name = SwitchName(value); break;
    case OptionDisplay::MineDelay: name = MineDelayName(value); break;
  }
  // The fallback prints the narrowed value: Controller with slot 65543 gives "7".
  return name ? std::string(*name) : std::to_string(value);
}

std::string_view OptionBlank(OptionDisplay kind) {
  switch (kind) {
    case OptionDisplay::Number: return "     ";
    case OptionDisplay::Controller: return "";
    case OptionDisplay::Delay: return "   ";
    case OptionDisplay::Switch: return "   ";
    case OptionDisplay::MineDelay: return "      ";
    case OptionDisplay::MoveTime: return "        ";
  }
  return "";
}

std::string AmmoText(std::int32_t slot) {
  // 65536 has a zero low half and reads "Off"; 65537 matches neither test and prints whole.
  const std::uint32_t low = static_cast<std::uint32_t>(slot) & 0xFFFFu;
  if (low == 0xFFFFu) return "On";
  if (low == 0) return "Off";
  return std::to_string(slot);
}

}  // namespace quib
