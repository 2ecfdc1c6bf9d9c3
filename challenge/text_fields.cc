/*
 * Checks the text screen tables at compile time and gives access to the bytes they describe. A
 * caller gets a block from TextBlockBytes, then cuts one field out of it with FieldBytes.
 * StoredChar separately decides which typed codes a field takes.
 */
#include "challenge/text_fields.h"

#include <string_view>

#include "base/ascii_case.h"

namespace quib {
namespace {

// Every label ends just left of column_base + 1, the editable part lies inside the shown part,
// and the shown part inside the block.
constexpr bool LaidOut(const TextScreen& screen) {
  for (const TextField& field : screen.fields) {
    const auto label = static_cast<int>(std::string_view(field.label).size());
    // A 23-character label at column 7 ends in column 29, so the field's first character stands in
    // column 30.
    if (screen.label_column + label - 1 != screen.column_base) return false;
    if (field.editable == 0 || field.editable > field.shown) return false;
    if (field.offset + field.shown > screen.block_size) return false;
  }
  return true;
}
static_assert(LaidOut(kMissionTextScreen));
static_assert(LaidOut(kCpuTeamScreen));
static_assert(LaidOut(kCongratsScreen));

// Set is deduced with or without const, so one switch serves both TextBlockBytes overloads.
template <typename Set>
auto Block(Set& set, TextBlock block, int mission) {
  switch (block) {
    case TextBlock::MissionText: return MissionText(set, mission);
    case TextBlock::CpuTeam: return CpuTeam(set, mission);
    case TextBlock::Congrats: break;
  }
  return Congrats(set);
}

}  // namespace

std::optional<std::uint8_t> StoredChar(std::uint8_t code) {
  const bool typable = (code >= 0x20 && code <= 0x22) || code == 0x25 ||
                       (code >= 0x27 && code <= 0x2B) || (code >= 0x2D && code <= 0x3A) ||
                       code == 0x3D || (code >= 0x3F && code <= 0x5A) || code == 0x5F ||
                       (code >= 0x61 && code <= 0x7A);
  if (!typable) return std::nullopt;
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(code)));
}

// 'a' fails because StoredChar gives 0x41, not 0x61; a refused code fails because nullopt equals
// no byte.
bool IsStoredChar(std::uint8_t b) { return StoredChar(b) == b; }

Bytes TextBlockBytes(ChallengeSet& set, TextBlock block, int mission) {
  return Block(set, block, mission);
}

ConstBytes TextBlockBytes(const ChallengeSet& set, TextBlock block, int mission) {
  return Block(set, block, mission);
}

Bytes FieldBytes(Bytes block, const TextField& field) {
  // Offset and width are not checked here; the LaidOut assertions keep the tables' fields inside a
  // block of block_size.
  return block.subspan(field.offset, field.shown);
}

ConstBytes FieldBytes(ConstBytes block, const TextField& field) {
  return block.subspan(field.offset, field.shown);
}

}  // namespace quib
