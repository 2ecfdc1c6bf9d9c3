/*
 * Holds the fields of a campaign against what the editor could have stored and collects a line of
 * text for each mismatch. CheckCampaign takes the missions in order, texts first, then option and
 * weapon slots, then hidden slots whose value follows from the mission, and ends with the
 * congratulations. The helpers append to one shared vector, so the order of calls is the order of
 * the report. CheckCampaignFile puts a finding about the file's size in front.
 */
#include "toolbox/check.h"

#include "base/escaped_text.h"
#include "challenge/default_set.h"
#include "challenge/text_fields.h"
#include "install/game_files.h"
#include "toolbox/field_names.h"

namespace quib {
namespace {

// A character as a problem line names it: itself when printable, \xNN otherwise.
std::string CharName(std::uint8_t b) {
  // The range starts at 0x21, not 0x20, so a blank is named \x20 and stays visible in the list.
  if (b >= 0x21 && b <= 0x7E) return std::string(1, static_cast<char>(b));
  return HexEscaped(b);
}

void CheckTexts(const ChallengeSet& set, const TextScreen& screen, int mission,
                const std::string& where, std::vector<std::string>* problems) {
  const ConstBytes block = TextBlockBytes(set, screen.block, mission);
  for (const TextField& field : screen.fields) {
    const ConstBytes bytes = FieldBytes(block, field);
    const std::string place = where + ": " + field.label;
    if (screen.block != TextBlock::CpuTeam && bytes.back() != 0) {
      problems->push_back(place + "the last byte is " + CharName(bytes.back()) + ", not NUL");
    }
    std::string untypable;
    // Positions count from 1 and stop at the editable width; later bytes are not looked at here.
    // If 0x01 and 0xFF are refused at positions 3 and 5, one line lists both as "\x01 (3), \xFF
    // (5)".
    for (std::size_t p = 1; p <= field.editable; ++p) {
      if (IsStoredChar(bytes[p - 1])) continue;
      untypable += (untypable.empty() ? "" : ", ") + CharName(bytes[p - 1]) + " (" +
                   std::to_string(p) + ")";
    }
    if (!untypable.empty()) {
      problems->push_back(place + "characters the editor cannot type: " + untypable);
    }
  }
}

// The text references: the slot, the field it locates, the field's offset in the MissionText.
struct TextReference {
  int slot;
  const char* field;
  std::size_t offset;
};
// The nine lines lie back to back, so slot s from 2 to 10 refers to offset (s - 2) *
// kMissionLineSize: slot 4 to two line sizes.
constexpr TextReference kTextReferences[] = {
    {2, "Lines 1", 0 * kMissionLineSize},  {3, "Lines 2", 1 * kMissionLineSize},
    {4, "Lines 3", 2 * kMissionLineSize},  {5, "Lines 4", 3 * kMissionLineSize},
    {6, "Lines 5", 4 * kMissionLineSize},  {7, "Lines 6", 5 * kMissionLineSize},
    {8, "Lines 7", 6 * kMissionLineSize},  {9, "Lines 8", 7 * kMissionLineSize},
    {10, "Lines 9", 8 * kMissionLineSize}, {11, "Landscape", kLandscapeOffset},
    {30, "Password", kPasswordOffset},
};

void CheckHiddenSlots(const ChallengeSet& set, int mission, const std::string& where,
                      std::vector<std::string>* problems) {
  if (const std::int32_t number = Slot(set, mission, 1); number != mission) {
    problems->push_back(where + ": Slot 1 : " + std::to_string(number) +
                        ", not the mission's number " + std::to_string(mission));
  }
  for (const TextReference& reference : kTextReferences) {
    const std::int32_t value = Slot(set, mission, reference.slot);
    // The mission's own offset is part of the value, so reference slots copied unchanged from
    // another mission are reported.
    const std::int32_t expected = kTextReferenceBase +
        static_cast<std::int32_t>(MissionTextOffset(mission) + reference.offset);
    if (value != expected) {
      problems->push_back(where + ": Slot " + std::to_string(reference.slot) + " : " +
                          std::to_string(value) + ", but the text reference of " +
                          reference.field + " is " + std::to_string(expected));
    }
  }
}

}  // namespace

std::vector<std::string> CheckCampaign(const ChallengeSet& set) {
  std::vector<std::string> problems;
  for (int m = 1; m <= kMissions; ++m) {
    const std::string where = "mission " + std::to_string(m);
    CheckTexts(set, kMissionTextScreen, m, where, &problems);
    CheckTexts(set, kCpuTeamScreen, m, where, &problems);
    for (auto slots : {GeneralOptionSlots(), WeaponSlots()}) {
      for (const NamedSlot& named : slots) {
        const std::int32_t value = Slot(set, m, named.slot);
        if (EditorCanSet(named, value)) continue;
        const std::string label(named.option ? named.option->label : named.weapon->label);
        // The label already ends in " : ", so the value follows directly. With 500..10000 in steps
        // of 250, 20000 is outside, while 600 is inside but 100 above one end and 9400 below the
        // other, neither a whole number of steps.
        problems.push_back(where + ": " + label + std::to_string(value) +
                           (EditorInRange(named, value)
                                ? " is not a value the editor sets (" + EditorValues(named) + ")"
                                : " is outside " + EditorRange(named)));
      }
    }
    CheckHiddenSlots(set, m, where, &problems);
  }
  CheckTexts(set, kCongratsScreen, 1, "congratulations", &problems);
  return problems;
}

std::vector<std::string> CheckCampaignFile(const std::string& shown, std::size_t size,
                                           const ChallengeSet& set) {
  std::vector<std::string> problems;
  // A ChallengeSet has room for the first 15105 bytes only, so a longer file can be noticed by
  // size alone.
  if (CampaignFitOf(size) == CampaignFit::kLonger) {
    problems.push_back(shown + " holds " + std::to_string(size) + " bytes: quibtask reads its first " +
                       std::to_string(kChallengeSetSize) + ", quibpatch refuses it");
  }
  // The returned vector lives until the loop ends and has no other user, so its strings can be
  // moved out.
  for (std::string& problem : CheckCampaign(set)) problems.push_back(std::move(problem));
  return problems;
}

std::string ProblemCount(std::size_t count) {
  return count == 0   ? std::string("no problems")
         : count == 1 ? std::string("1 problem")
                      : std::to_string(count) + " problems";
}

}  // namespace quib
