/*
 * Compares the name tables with lists written out by hand, then tries the value words, the range
 * and step rule, and the lookup of typed names. The expected names stand in drawing order, so
 * adding, renaming or moving a line in the field tables shows up here. The value checks reach
 * their slots through FindNamedSlot and thus depend on the names checked first.
 */
#include "toolbox/field_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quib {
namespace {

std::vector<std::string> Names(std::span<const NamedSlot> slots) {
  std::vector<std::string> names;
  for (const NamedSlot& slot : slots) names.push_back(slot.name);
  return names;
}

TEST(FieldNamesTest, OptionsAndWeaponsAreNamedByTheirLabels) {
  // The labels' texts before the dots, the key added where two labels share one.
  EXPECT_EQ(Names(GeneralOptionSlots()),
            (std::vector<std::string>{
                "Points", "CPU Energy", "Human Energy", "Number Human Quibs", "Number CPU Quibs",
                "CPU Controller", "Airstrike Delay", "Homing Missile Delay", "Teleport Delay",
                "Unknown [0,1,2] A", "Unknown [0,1,2] B", "Quib Select", "Unknown [Always 0]",
                "Unknown [0,1] E", "Unknown [0,1] F", "Mine Delay", "Mines On Landscape",
                "Move Time", "Unknown [0-8]"}));
  EXPECT_EQ(Names(WeaponSlots()),
            (std::vector<std::string>{"Bazooka", "Homing Missile", "Grenade", "Cluster Bomb",
                                      "Shotgun", "Dynamite", "Mine", "Airstrike", "Teleport",
                                      "Blow Torch", "Drill", "Bungee", "Ninja Ropes",
                                      "Banana Bombs", "Minigun", "Sheep"}));
  // Slot numbers do not follow the drawing order: the first option drawn is slot 49, and the last
  // weapon is slot 38.
  EXPECT_EQ(GeneralOptionSlots()[0].slot, 49);
  EXPECT_EQ(GeneralOptionSlots()[17].slot, 12);
  EXPECT_EQ(WeaponSlots()[15].slot, 38);
}

TEST(FieldNamesTest, ValueWordsAreTheScreensTextsThatAreNoDigits) {
  // Words are expected by rising value, because the range is walked upwards from its minimum:
  // Sheep gives On (-1) before Off (0).
  const struct {
    const char* slot;
    std::vector<std::pair<std::string, std::int32_t>> words;
  } cases[] = {
      {"Points", {}},
      {"CPU Controller", {{"GOOD", 0}, {"OKAY", 1}, {"POOR", 2}}},
      {"Airstrike Delay", {{"OFF", 0}}},
      {"Quib Select", {{"OFF", 0}, {"ON", 1}}},
      {"Mine Delay", {{"OFF", 0}, {"RANDOM", 4}}},
      {"Move Time", {{"INFINITE", 70}}},
      {"Sheep", {{"On", -1}, {"Off", 0}}},
  };
  for (const auto& c : cases) {
    const NamedSlot* slot = FindNamedSlot(c.slot);
    // Stops before the null pointer would be used below.
    ASSERT_NE(slot, nullptr) << c.slot;
    std::vector<std::pair<std::string, std::int32_t>> words;
    for (const ValueName& name : slot->value_names) words.emplace_back(name.name, name.value);
    EXPECT_EQ(words, c.words) << c.slot;
  }
  const NamedSlot& move_time = *FindNamedSlot("Move Time");
  EXPECT_EQ(ValueOfName(move_time, "infinite"), 70);
  EXPECT_EQ(ValueOfName(move_time, "70"), std::nullopt) << "digits are no word";
  EXPECT_EQ(NameOfValue(move_time, 70), "INFINITE");
  // 70 + 65536 has the same low 16 bits as 70, so a comparison cut to 16 bits would wrongly find
  // the word.
  EXPECT_EQ(NameOfValue(move_time, 70 + 65536), std::nullopt) << "only the exact value";
  // 0xFFFF is 65535 here, not the -1 that stands for On, though their low 16 bits agree.
  EXPECT_EQ(NameOfValue(*FindNamedSlot("Bazooka"), 0xFFFF), std::nullopt);
  EXPECT_EQ(ValueNameList(*FindNamedSlot("Mine Delay")), "OFF, RANDOM");
}

TEST(FieldNamesTest, TheEditorSetsValuesInRangeOnItsSteps) {
  // The cases separate the two rules. For Points, 250 and 10250 lie on the steps but outside
  // 500..10000, while 501 lies inside but off the steps. The 65536 for CPU Controller would pass
  // as 0 if its upper bits were dropped.
  const struct {
    const char* slot;
    std::int32_t value;
    bool sets;
  } cases[] = {
      {"Points", 500, true},      {"Points", 10000, true},   {"Points", 750, true},
      {"Points", 501, false},     {"Points", 250, false},    {"Points", 10250, false},
      {"CPU Energy", 55, true},   {"CPU Energy", 52, false}, {"Move Time", 20, true},
      {"Move Time", 65, false},   {"Move Time", 80, false},  {"Number CPU Quibs", 0, false},
      {"Number CPU Quibs", 4, true}, {"Bazooka", -1, true},  {"Bazooka", 25, true},
      {"Bazooka", -2, false},     {"Bazooka", 26, false},    {"CPU Controller", 65536, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditorCanSet(*FindNamedSlot(c.slot), c.value), c.sets) << c.slot << " " << c.value;
  }
  EXPECT_EQ(EditorValues(*FindNamedSlot("Points")), "500..10000 in steps of 250");
  EXPECT_EQ(EditorValues(*FindNamedSlot("Sheep")), "-1..25");
}

TEST(FieldNamesTest, NamesAreFoundAsAPersonTypesThem) {
  EXPECT_EQ(FindNamedSlot("move_time"), FindNamedSlot("Move Time"));
  EXPECT_EQ(FindNamedSlot("UNKNOWN [0,1,2] b")->slot, 23);
  // Two blanks are one character more than the name has, and lengths must agree.
  EXPECT_EQ(FindNamedSlot("Move  Time"), nullptr);
  // Both lines carry their key, so the bare label names neither.
  EXPECT_EQ(FindNamedSlot("Unknown [0,1,2]"), nullptr) << "two lines share it";
  EXPECT_EQ(FindNamedText("password")->field->offset, kPasswordOffset);
  EXPECT_EQ(FindNamedText("lines_9")->block, TextBlock::MissionText);
  const NamedText* congrats = FindNamedText("Congrats 10");
  ASSERT_NE(congrats, nullptr);
  EXPECT_EQ(congrats->block, TextBlock::Congrats);
  EXPECT_EQ(congrats->field->offset, 9 * kCongratsLineSize);
  EXPECT_EQ(TextWidth(*congrats), 32u);
  // A team field has no terminator to take off, so its full 18 characters count, unlike the
  // congratulations line above.
  EXPECT_EQ(TextWidth(*FindNamedText("TeamName")), 18u);
  EXPECT_EQ(FindNamedText("Congrats 11"), nullptr);
  // Nine lines, the password and the landscape make 11; the team has 6 fields and the
  // congratulations screen 10 lines.
  EXPECT_EQ(TextNames().size(), 11u + 6u + 10u);
}

}  // namespace
}  // namespace quib
