#include "challenge/text_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quib {
namespace {

// The codes a field may take, as ranges of the character set.
struct Range {
  int first;
  int last;
};
constexpr Range kAllowed[] = {
    {0x20, 0x22},  // space ! "
    {0x25, 0x25},  // %
    {0x27, 0x2B},  // ' ( ) * +
    {0x2D, 0x3A},  // - . / 0..9 :
    {0x3D, 0x3D},  // =
    {0x3F, 0x5A},  // ? @ A..Z
    {0x5F, 0x5F},  // _
    {0x61, 0x7A},  // a..z
};

bool InAllowedRanges(int code) {
  for (const Range& range : kAllowed) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

// Every code of 0..255: a typable one is stored as it is, a..z (0x61..0x7A) as A..Z
// (0x41..0x5A); every other one is refused. A stored byte is never a small letter.
TEST(StoredCharTest, TypableCodesAreStoredSmallLettersAsCapitals) {
  for (int code = 0; code <= 0xFF; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const bool small = code >= 0x61 && code <= 0x7A;
    const std::optional<std::uint8_t> stored = StoredChar(c);
    EXPECT_EQ(stored.has_value(), InAllowedRanges(code)) << "code 0x" << std::hex << code;
    if (stored) {
      EXPECT_EQ(*stored, small ? code - 0x20 : code) << "code 0x" << std::hex << code;
    }
    EXPECT_EQ(IsStoredChar(c), InAllowedRanges(code) && !small) << "byte 0x" << std::hex << code;
  }
}

// Each field of the three tables must name the same bytes as the record's own accessors, in
// every mission; a wrong offset or width here would edit the neighbouring field.
TEST(TextFieldsTest, FieldsAreTheRecordsFields) {
  ChallengeSet set;
  for (int mission : {1, 2, 25}) {
    struct Case {
      const TextScreen& screen;
      std::string name;
      ConstBytes expected;
    };
    const ChallengeSet& s = set;
    std::vector<Case> cases = {
        {kMissionTextScreen, "Password", Password(s, mission)},
        {kMissionTextScreen, "Landscape", Landscape(s, mission)},
        {kCpuTeamScreen, "SampleBank", TeamFieldBytes(s, mission, TeamField::SampleBank)},
        {kCpuTeamScreen, "TeamName", TeamFieldBytes(s, mission, TeamField::TeamName)},
        {kCpuTeamScreen, "Captain", TeamFieldBytes(s, mission, TeamField::Captain)},
        {kCpuTeamScreen, "Member2", TeamFieldBytes(s, mission, TeamField::Member2)},
        {kCpuTeamScreen, "Member3", TeamFieldBytes(s, mission, TeamField::Member3)},
        {kCpuTeamScreen, "Member4", TeamFieldBytes(s, mission, TeamField::Member4)},
    };
    for (int line = 1; line <= 9; ++line) {
      cases.push_back({kMissionTextScreen, "Lines " + std::to_string(line),
                       MissionLine(s, mission, line)});
    }
    for (int line = 1; line <= 10; ++line) {
      cases.push_back({kCongratsScreen, "Lines " + std::to_string(line), CongratsLine(s, line)});
    }
    for (const Case& c : cases) {
      SCOPED_TRACE("mission " + std::to_string(mission) + " " + c.name);
      const TextField* found = nullptr;
      for (const TextField& field : c.screen.fields) {
        if (c.name == field.name) found = &field;
      }
      ASSERT_NE(found, nullptr);
      const ConstBytes block = TextBlockBytes(s, c.screen.block, mission);
      ASSERT_EQ(block.size(), c.screen.block_size);
      const ConstBytes bytes = FieldBytes(block, *found);
      EXPECT_EQ(bytes.data(), c.expected.data());
      EXPECT_EQ(bytes.size(), c.expected.size());
    }
  }
}

}  // namespace
}  // namespace quib
