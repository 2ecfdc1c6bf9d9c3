#include "challenge/option_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace quib {
namespace {

// Every slot either one screen shows or neither shows, exactly once: a wrong slot number in
// either table breaks the partition.
TEST(OptionFieldsTest, TablesPartitionTheSlots) {
  std::multiset<int> slots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 25, 30, 42};
  for (const OptionLine& line : kOptionLines) slots.insert(line.slot);
  for (const WeaponLine& line : kWeaponLines) {
    EXPECT_GE(line.slot, 31) << line.key;
    EXPECT_LE(line.slot, 48) << line.key;
    slots.insert(line.slot);
  }
  std::multiset<int> all;
  for (int slot = 1; slot <= 49; ++slot) all.insert(slot);
  EXPECT_EQ(slots, all);
}

// The value starts right after the label, the label holds its own key, and the columns are
// the two of each screen.
TEST(OptionFieldsTest, LinesPlaceValuesRightAfterTheirLabels) {
  for (const OptionLine& line : kOptionLines) {
    SCOPED_TRACE(std::string(1, line.key));
    EXPECT_EQ(line.label.size(), 26u);
    EXPECT_EQ(line.label.substr(22), std::string(1, line.key) + " : ");
    EXPECT_TRUE(line.label_column == 8 || line.label_column == 44);
    EXPECT_EQ(line.value_column, line.label_column + 26);
    EXPECT_LE(line.minimum, line.maximum);
  }
  for (const WeaponLine& line : kWeaponLines) {
    SCOPED_TRACE(std::string(1, line.key));
    EXPECT_EQ(line.label.size(), 21u);
    EXPECT_EQ(line.label.substr(17), std::string(1, line.key) + " : ");
    EXPECT_TRUE(line.label_column == 12 || line.label_column == 44);
    EXPECT_EQ(line.value_column, line.label_column + 21);
  }
}

TEST(OptionFieldsTest, NamedKindsNameOnlyTheirValues) {
  struct Case {
    std::optional<std::string_view> (*name)(std::int16_t);
    std::int16_t value;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {ControllerName, 0, "GOOD"},  {ControllerName, 1, "OKAY"},  {ControllerName, 2, "POOR"},
      {ControllerName, 3, {}},      {ControllerName, -1, {}},     {DelayName, 0, "OFF"},
      {DelayName, 1, "1"},          {DelayName, 3, "3"},          {DelayName, 4, {}},
      {DelayName, -1, {}},          {SwitchName, 0, "OFF"},       {SwitchName, 1, "ON"},
      {SwitchName, 2, {}},          {MineDelayName, 0, "OFF"},    {MineDelayName, 3, "3"},
      {MineDelayName, 4, "RANDOM"}, {MineDelayName, 5, {}},       {MineDelayName, -32768, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name(c.value), c.want) << "value " << c.value;
  }
}

TEST(OptionFieldsTest, MoveTimeNamesOnlySeventy) {
  EXPECT_EQ(MoveTimeText(70), "INFINITE");
  EXPECT_EQ(MoveTimeText(20), "20");
  EXPECT_EQ(MoveTimeText(80), "80");
  EXPECT_EQ(MoveTimeText(-5), "-5");
}

// Number shows all 32 bits; the other kinds the low 16 bits as a signed value, a value without
// a name in decimal.
TEST(OptionFieldsTest, ValueTextsUseTheirKindsBits) {
  struct Case {
    OptionDisplay kind;
    std::int32_t slot;
    const char* want;
  };
  const Case cases[] = {
      {OptionDisplay::Number, 10000, "10000"},
      {OptionDisplay::Number, 65606, "65606"},
      {OptionDisplay::Number, -2147483647 - 1, "-2147483648"},
      {OptionDisplay::MoveTime, 70, "INFINITE"},
      {OptionDisplay::MoveTime, 65606, "INFINITE"},    // 0x00010046
      {OptionDisplay::MoveTime, 65535, "-1"},          // 0x0000FFFF
      {OptionDisplay::MoveTime, 40, "40"},
      {OptionDisplay::Controller, 2, "POOR"},
      {OptionDisplay::Controller, 65537, "OKAY"},      // 0x00010001
      {OptionDisplay::Controller, 7, "7"},
      {OptionDisplay::Controller, -1, "-1"},
      {OptionDisplay::Delay, 0, "OFF"},
      {OptionDisplay::Delay, 65540, "4"},              // 0x00010004
      {OptionDisplay::Switch, 1, "ON"},
      {OptionDisplay::Switch, -65536, "OFF"},          // 0xFFFF0000
      {OptionDisplay::MineDelay, 4, "RANDOM"},
      {OptionDisplay::MineDelay, 32768, "-32768"},     // 0x00008000
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OptionValueText(c.kind, c.slot), c.want)
        << "kind " << static_cast<int>(c.kind) << " slot " << c.slot;
  }
}

// "On" and "Off" look at the low 16 bits only; any other value is the whole 32-bit slot.
TEST(OptionFieldsTest, AmmoTextDecidesOnAndOffByTheLow16Bits) {
  struct Case {
    std::int32_t slot;
    const char* want;
  };
  const Case cases[] = {
      {-1, "On"},     {0, "Off"},         {1, "1"},          {25, "25"},
      {65535, "On"},  {65536, "Off"},     {-65536, "Off"},   {-65537, "On"},
      {40, "40"},     {-3, "-3"},         {65537, "65537"},  {-2, "-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(AmmoText(c.slot), c.want) << "slot " << c.slot;
}

}  // namespace
}  // namespace quib
