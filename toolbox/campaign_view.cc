/*
 * Lays out a campaign as labelled items, each with its text and the place of its bytes in the
 * file. Text fields go through AddTexts and FieldText; option and weapon slots take their wording
 * from the value's kind and pass through SlotText; slots in neither table come from HiddenSlots as
 * plain numbers. Callers get the items in the order they are pushed here, so moving a loop changes
 * that order.
 */
#include "toolbox/campaign_view.h"

#include "base/escaped_text.h"
#include "challenge/option_fields.h"
#include "challenge/text_fields.h"

namespace quib {
namespace {

// Mission texts and congratulations lines end in a NUL; computer team fields have none.
bool Terminated(TextBlock block) { return block != TextBlock::CpuTeam; }

// The text shown for a slot; a value outside the line's range whose text does not spell the
// value (a named kind reads only the low 16 bits) gets the whole value after it.
std::string SlotText(std::string text, std::int32_t slot, std::int32_t minimum,
                     std::int32_t maximum) {
  // Without the suffix two different values could look alike: a controller slot of 65536 reads as
  // GOOD, like 0, and becomes "GOOD (65536)". A plain number such as 20000 already spells itself
  // and gets nothing added.
  if ((slot < minimum || slot > maximum) && text != std::to_string(slot)) {
    text += " (" + std::to_string(slot) + ")";
  }
  return text;
}

void AddTexts(const ChallengeSet& set, const TextScreen& screen, int mission,
              const std::string& section, std::vector<ViewItem>* items) {
  const ConstBytes block = TextBlockBytes(set, screen.block, mission);
  for (const TextField& field : screen.fields) {
    const ConstBytes bytes = FieldBytes(block, field);
    // The offset is the distance between two pointers, so bytes has to be a view into set itself,
    // not a copy.
    items->push_back({section, field.label, FieldText(bytes, Terminated(screen.block), false),
                      FieldText(bytes, Terminated(screen.block), true),
                      static_cast<std::size_t>(bytes.data() - set.bytes.data()), bytes.size()});
  }
}

}  // namespace

std::string FieldText(ConstBytes bytes, bool terminated, bool quoted) {
  // The last byte goes before the blanks are trimmed, since a NUL there would stop the trimming:
  // AB, two blanks and a NUL give AB. The check for empty keeps size() - 1 from wrapping round.
  ConstBytes text = terminated && !bytes.empty() ? bytes.first(bytes.size() - 1) : bytes;
  while (!text.empty() && text.back() == ' ') text = text.first(text.size() - 1);
  std::string out = quoted ? "\"" : "";
  out += EscapedBytes(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (quoted) out += '"';
  if (terminated && !bytes.empty() && bytes.back() != 0) {
    out += " (last byte " + HexEscaped(bytes.back()) + ", not NUL)";
  }
  return out;
}

// Worked out from the two tables, so a slot given a line in either one leaves this list by itself.
std::vector<int> HiddenSlots() {
  std::vector<int> hidden;
  for (int slot = 1; slot <= kSlots; ++slot) {
    bool shown = false;
    for (const OptionLine& line : kOptionLines) shown = shown || line.slot == slot;
    for (const WeaponLine& line : kWeaponLines) shown = shown || line.slot == slot;
    if (!shown) hidden.push_back(slot);
  }
  return hidden;
}

std::vector<ViewItem> MissionItems(const ChallengeSet& set, int mission) {
  std::vector<ViewItem> items;
  AddTexts(set, kMissionTextScreen, mission, "Texts", &items);
  AddTexts(set, kCpuTeamScreen, mission, "Computer team", &items);
  for (const OptionLine& line : kOptionLines) {
    const std::int32_t slot = Slot(set, mission, line.slot);
    const std::string text =
        SlotText(OptionValueText(line.kind, slot), slot, line.minimum, line.maximum);
    items.push_back({"General options", std::string(line.label), text, text,
                     SlotOffset(mission, line.slot), kSlotSize});
  }
  for (const WeaponLine& line : kWeaponLines) {
    const std::int32_t slot = Slot(set, mission, line.slot);
    const std::string text = SlotText(AmmoText(slot), slot, kAmmoMinimum, kAmmoMaximum);
    items.push_back({"Weapons", std::string(line.label), text, text,
                     SlotOffset(mission, line.slot), kSlotSize});
  }
  for (int slot : HiddenSlots()) {
    const std::string text = std::to_string(Slot(set, mission, slot));
    items.push_back({"Hidden slots", "Slot " + std::to_string(slot) + " : ", text, text,
                     SlotOffset(mission, slot), kSlotSize});
  }
  return items;
}

std::vector<ViewItem> CongratsItems(const ChallengeSet& set) {
  std::vector<ViewItem> items;
  // The screen belongs to no single mission; 1 is there because AddTexts takes a mission number.
  AddTexts(set, kCongratsScreen, 1, "Congratulations", &items);
  return items;
}

}  // namespace quib
