/*
 * Names the option slots, weapon slots and text fields, and tells which values the editor accepts
 * for a slot. Three tables are built from the field tables, each on the first call of its
 * accessor, and then live until the program ends, so the spans and pointers handed out stay valid.
 * A NamedSlot points to either an option line or a weapon line, and the range helpers choose by
 * whether option is null. Lookups scan these tables in order through SameName and return the first
 * match.
 */
#include "toolbox/field_names.h"

#include <array>
#include <type_traits>

#include "base/ascii_case.h"

namespace quib {
namespace {

std::int32_t Minimum(const NamedSlot& slot) {
  return slot.option ? slot.option->minimum : kAmmoMinimum;
}
std::int32_t Maximum(const NamedSlot& slot) {
  return slot.option ? slot.option->maximum : kAmmoMaximum;
}
std::int32_t Step(const NamedSlot& slot) { return slot.option ? slot.option->step : 1; }

std::string ShownText(const NamedSlot& slot, std::int32_t value) {
  return slot.option ? OptionValueText(slot.option->kind, value) : AmmoText(value);
}

// The slots keep pointers into lines, so the array must outlive the result.
template <typename Line, std::size_t N>
std::vector<NamedSlot> NameLines(const std::array<Line, N>& lines) {
  std::vector<NamedSlot> named;
  for (const Line& line : lines) {
    int sharing = 0;
    // The line counts itself, so a label of its own gives 1 and stays bare; two lines sharing a
    // text both count 2 and both get their key.
    for (const Line& other : lines) sharing += LabelText(other.label) == LabelText(line.label);
    NamedSlot slot;
    slot.name = LabelText(line.label);
    slot.slot = line.slot;
    if (sharing > 1) slot.name += std::string(" ") + line.key;
    // The line must be set before the loop below: with option null, the range and the texts are
    // those of ammunition.
    if constexpr (std::is_same_v<Line, OptionLine>) {
      slot.option = &line;
    } else {
      slot.weapon = &line;
    }
    for (std::int32_t value = Minimum(slot); value <= Maximum(slot); ++value) {
      std::string text = ShownText(slot, value);
      // Move Time 70 shows as "INFINITE" and is kept, while 20 shows as "20" and is dropped.
      if (text != std::to_string(value)) slot.value_names.push_back({std::move(text), value});
    }
    named.push_back(std::move(slot));
  }
  return named;
}

// A name's character as names are compared: '_' as a blank, ASCII letters without case.
char Folded(char c) { return c == '_' ? ' ' : AsciiLower(c); }

std::vector<NamedText> NameTexts() {
  std::vector<NamedText> named;
  for (const TextScreen* screen : {&kMissionTextScreen, &kCpuTeamScreen, &kCongratsScreen}) {
    for (const TextField& field : screen->fields) {
      std::string name = field.name;
      // The congratulations screen's fields are its "Lines N"; a mission has lines too.
      if (screen->block == TextBlock::Congrats) name.replace(0, name.find(' '), "Congrats");
      named.push_back({name, screen->block, &field});
    }
  }
  return named;
}

}  // namespace

std::string LabelText(std::string_view label) {
  // Without two dots in a row find gives npos, and substr then keeps the whole label.
  std::string_view text = label.substr(0, label.find(".."));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::span<const NamedSlot> GeneralOptionSlots() {
  static const std::vector<NamedSlot> slots = NameLines(kOptionLines);
  return slots;
}

std::span<const NamedSlot> WeaponSlots() {
  static const std::vector<NamedSlot> slots = NameLines(kWeaponLines);
  return slots;
}

std::optional<std::string> NameOfValue(const NamedSlot& slot, std::int32_t value) {
  for (const ValueName& name : slot.value_names) {
    if (name.value == value) return name.name;
  }
  return std::nullopt;
}

std::optional<std::int32_t> ValueOfName(const NamedSlot& slot, std::string_view word) {
  for (const ValueName& name : slot.value_names) {
    if (SameName(name.name, word)) return name.value;
  }
  return std::nullopt;
}

std::string ValueNameList(const NamedSlot& slot) {
  std::string list;
  for (const ValueName& name : slot.value_names) list += (list.empty() ? "" : ", ") + name.name;
  return list;
}

bool EditorInRange(const NamedSlot& slot, std::int32_t value) {
  return value >= Minimum(slot) && value <= Maximum(slot);
}

bool EditorCanSet(const NamedSlot& slot, std::int32_t value) {
  if (!EditorInRange(slot, value)) return false;
  // The 64-bit ends keep the differences from overflowing. For 500..10000 by 250, 750 passes (250
  // % 250 is 0), while 501 leaves 1 from below and 249 from above. The count from the upper end
  // matters where the steps do not divide the range: in 0..10 by 4, 2 passes because 10 - 2 is 8.
  const std::int64_t low = Minimum(slot);
  const std::int64_t high = Maximum(slot);
  return (value - low) % Step(slot) == 0 || (high - value) % Step(slot) == 0;
}

std::string EditorRange(const NamedSlot& slot) {
  return std::to_string(Minimum(slot)) + ".." + std::to_string(Maximum(slot));
}

std::string EditorValues(const NamedSlot& slot) {
  std::string text = EditorRange(slot);
  if (Step(slot) > 1) text += " in steps of " + std::to_string(Step(slot));
  return text;
}

std::span<const NamedText> TextNames() {
  static const std::vector<NamedText> texts = NameTexts();
  return texts;
}

bool IsTerminated(TextBlock block) { return block != TextBlock::CpuTeam; }

std::size_t TextWidth(const NamedText& text) {
  return text.field->shown - (IsTerminated(text.block) ? 1 : 0);
}

bool SameName(std::string_view a, std::string_view b) {
  // Blanks count, so a doubled one makes the names differ; equal sizes also keep b[i] in bounds.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

const NamedSlot* FindNamedSlot(std::string_view name) {
  // The loop copies spans, not slots, so the address returned points into the lasting table.
  for (auto slots : {GeneralOptionSlots(), WeaponSlots()}) {
    for (const NamedSlot& slot : slots) {
      if (SameName(slot.name, name)) return &slot;
    }
  }
  return nullptr;
}

const NamedText* FindNamedText(std::string_view name) {
  for (const NamedText& text : TextNames()) {
    if (SameName(text.name, name)) return &text;
  }
  return nullptr;
}

}  // namespace quib
