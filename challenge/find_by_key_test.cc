#include "challenge/find_by_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "challenge/option_fields.h"
#include "challenge/text_fields.h"

namespace quib {
namespace {

// Each row is found by its own key, so no two rows of a table share one.
TEST(FindByKeyTest, FindsEveryRowOfEveryTableByItsKey) {
  for (const OptionLine& line : kOptionLines) {
    EXPECT_EQ(FindByKey(kOptionLines, line.key), &line) << line.key;
  }
  for (const WeaponLine& line : kWeaponLines) {
    EXPECT_EQ(FindByKey(kWeaponLines, line.key), &line) << line.key;
  }
  for (const TextScreen* screen : {&kMissionTextScreen, &kCpuTeamScreen, &kCongratsScreen}) {
    for (const TextField& field : screen->fields) {
      EXPECT_EQ(FindByKey(screen->fields, field.key), &field) << field.name;
    }
  }
}

using Keys = std::initializer_list<std::uint8_t>;

// Keys are compared as they stand: small letters and keys of other screens find nothing.
TEST(FindByKeyTest, OtherKeysFindNothing) {
  for (std::uint8_t key : Keys{'0', 'K', 'a', 'j', 'Q', 0, 0xC1}) {
    EXPECT_EQ(FindByKey(kOptionLines, key), nullptr) << int{key};
  }
  for (std::uint8_t key : Keys{'0', '9', 'I', 'a', 'h', 'Q'}) {
    EXPECT_EQ(FindByKey(kWeaponLines, key), nullptr) << int{key};
  }
  for (std::uint8_t key : Keys{'0', 'p', 'l', 'Q'}) {
    EXPECT_EQ(FindByKey(kMissionTextScreen.fields, key), nullptr) << int{key};
  }
  for (std::uint8_t key : Keys{'0', '7', 'P'}) {
    EXPECT_EQ(FindByKey(kCpuTeamScreen.fields, key), nullptr) << int{key};
  }
  for (std::uint8_t key : Keys{'P', 'L', 'A'}) {
    EXPECT_EQ(FindByKey(kCongratsScreen.fields, key), nullptr) << int{key};
  }
}

}  // namespace
}  // namespace quib
