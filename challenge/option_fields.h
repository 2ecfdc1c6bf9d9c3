// The option fields of a mission as the editor shows them: the nineteen general option lines,
// the sixteen weapon lines, the ammunition range and the texts values are shown as.
//
// Plain constants and functions with no console behind them, so every program that prints an
// option (the editor's screens, a command-line listing) uses the same labels, places, ranges and
// value texts.
//
// Which bits are shown:
//   - OptionDisplay::Number shows the whole signed 32-bit slot in decimal.
//   - The other kinds work from the slot's low 16 bits taken as a signed 16-bit value.
//   - Ammunition is "On" when the low 16 bits are all ones, "Off" when they are all zeros, and
//     otherwise the whole signed 32-bit slot in decimal.
// A named kind whose 16-bit value has no name (only a loaded file can hold one) shows that 16-bit
// value in decimal, as MoveTime does for values other than 70: OptionValueText(Controller, 7) is
// "7", OptionValueText(Delay, 65540) is "4".
#ifndef QUIB_CHALLENGE_OPTION_FIELDS_H_
#define QUIB_CHALLENGE_OPTION_FIELDS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quib {

// How a general option's value is shown; the numbers are the kinds' own.
enum class OptionDisplay : std::uint8_t {
  Number = 1,      // decimal of the full 32-bit slot
  Controller = 2,  // 0 "GOOD", 1 "OKAY", 2 "POOR"
  Delay = 3,       // 0 "OFF", 1 "1", 2 "2", 3 "3"
  Switch = 4,      // 0 "OFF", 1 "ON"
  MineDelay = 5,   // 0 "OFF", 1 "1", 2 "2", 3 "3", 4 "RANDOM"
  MoveTime = 6,    // 70 "INFINITE", any other value in decimal
};

// One line of the general options screen. The value starts right after the 26-character label.
// A step moves the value by step; past maximum it goes on at minimum, below minimum at maximum.
struct OptionLine {
  char key;                   // "1".."9", "A".."J"
  std::string_view label;     // 26 characters, key and " : " included
  int row;
  int label_column;           // 8 (left column) or 44 (right column)
  int value_column;           // 34 or 70
  int slot;                   // 1..49
  std::int16_t step;
  std::int16_t minimum;
  std::int16_t maximum;
  OptionDisplay kind;
};

inline constexpr int kOptionLineCount = 19;

// In drawing order: the left column top to bottom, then the right column.
inline constexpr std::array<OptionLine, kOptionLineCount> kOptionLines = {{
    {'1', "Points................1 : ", 5, 8, 34, 49, 250, 500, 10000, OptionDisplay::Number},
    {'2', "CPU Energy............2 : ", 7, 8, 34, 16, 5, 50, 750, OptionDisplay::Number},
    {'3', "Human Energy..........3 : ", 8, 8, 34, 17, 5, 50, 750, OptionDisplay::Number},
    {'4', "Number Human Quibs....4 : ", 10, 8, 34, 13, 1, 1, 4, OptionDisplay::Number},
    {'5', "Number CPU Quibs......5 : ", 11, 8, 34, 14, 1, 1, 4, OptionDisplay::Number},
    {'6', "CPU Controller........6 : ", 13, 8, 34, 18, 1, 0, 2, OptionDisplay::Controller},
    {'7', "Airstrike Delay.......7 : ", 15, 8, 34, 19, 1, 0, 3, OptionDisplay::Delay},
    {'8', "Homing Missile Delay..8 : ", 16, 8, 34, 20, 1, 0, 3, OptionDisplay::Delay},
    {'9', "Teleport Delay........9 : ", 17, 8, 34, 21, 1, 0, 3, OptionDisplay::Delay},
    {'A', "Unknown [0,1,2].......A : ", 5, 44, 70, 22, 1, 0, 2, OptionDisplay::Number},
    {'B', "Unknown [0,1,2].......B : ", 6, 44, 70, 23, 1, 0, 2, OptionDisplay::Number},
    {'C', "Quib Select...........C : ", 8, 44, 70, 24, 1, 0, 1, OptionDisplay::Switch},
    {'D', "Unknown [Always 0]....D : ", 10, 44, 70, 26, 1, 0, 1, OptionDisplay::Number},
    {'E', "Unknown [0,1].........E : ", 11, 44, 70, 27, 1, 0, 1, OptionDisplay::Number},
    {'F', "Unknown [0,1].........F : ", 12, 44, 70, 28, 1, 0, 1, OptionDisplay::Number},
    {'G', "Mine Delay............G : ", 14, 44, 70, 29, 1, 0, 4, OptionDisplay::MineDelay},
    {'H', "Mines On Landscape....H : ", 15, 44, 70, 46, 1, 0, 25, OptionDisplay::Number},
    {'I', "Move Time.............I : ", 17, 44, 70, 12, 10, 20, 70, OptionDisplay::MoveTime},
    {'J', "Unknown [0-8].........J : ", 19, 44, 70, 15, 1, 0, 8, OptionDisplay::Number},
}};

// One line of the weapons screen: the weapon's ammunition slot. The value starts right after
// the 21-character label.
struct WeaponLine {
  char key;                // "1".."8", "A".."H"
  std::string_view label;  // 21 characters, key and " : " included
  int row;
  int label_column;        // 12 (left column) or 44 (right column)
  int value_column;        // 33 or 65
  int slot;                // 31..48, never 42 or 46
};

inline constexpr int kWeaponLineCount = 16;

// In drawing order: the left column top to bottom, then the right column.
inline constexpr std::array<WeaponLine, kWeaponLineCount> kWeaponLines = {{
    {'1', "Bazooka......... 1 : ", 5, 12, 33, 31},
    {'2', "Homing Missile.. 2 : ", 6, 12, 33, 35},
    {'3', "Grenade......... 3 : ", 7, 12, 33, 39},
    {'4', "Cluster Bomb.... 4 : ", 8, 12, 33, 43},
    {'5', "Shotgun......... 5 : ", 9, 12, 33, 32},
    {'6', "Dynamite........ 6 : ", 10, 12, 33, 40},
    {'7', "Mine............ 7 : ", 11, 12, 33, 36},
    {'8', "Airstrike....... 8 : ", 12, 12, 33, 33},
    {'A', "Teleport........ A : ", 5, 44, 65, 44},
    {'B', "Blow Torch...... B : ", 6, 44, 65, 37},
    {'C', "Drill........... C : ", 7, 44, 65, 41},
    {'D', "Bungee.......... D : ", 8, 44, 65, 34},
    {'E', "Ninja Ropes..... E : ", 9, 44, 65, 45},
    {'F', "Banana Bombs.... F : ", 10, 44, 65, 47},
    {'G', "Minigun......... G : ", 11, 44, 65, 48},
    {'H', "Sheep........... H : ", 12, 44, 65, 38},
}};

// Ammunition: -1 is on without a count, 0 off, 1..25 a count. The range is a ring: below
// kAmmoMinimum goes on at kAmmoMaximum and above kAmmoMaximum at kAmmoMinimum.
inline constexpr std::int32_t kAmmoOn = -1;
inline constexpr std::int32_t kAmmoOff = 0;
inline constexpr std::int32_t kAmmoMinimum = kAmmoOn;
inline constexpr std::int32_t kAmmoMaximum = 25;
inline constexpr std::int32_t kAmmoPageStep = 5;  // PgUp and PgDn; Up and Down step by 1

// The names of the named kinds; no value outside those listed has one.
std::optional<std::string_view> ControllerName(std::int16_t value);  // 0..2
std::optional<std::string_view> DelayName(std::int16_t value);       // 0..3
std::optional<std::string_view> SwitchName(std::int16_t value);      // 0..1
std::optional<std::string_view> MineDelayName(std::int16_t value);   // 0..4
// "INFINITE" for 70, any other value in decimal.
std::string MoveTimeText(std::int16_t value);

// The slot's low 16 bits as a signed 16-bit value, the value every kind but Number works from.
std::int16_t Low16(std::int32_t slot);

// A step of a slot value: the two's complement 32-bit sum, wrapping at the ends as the slot
// arithmetic does.
constexpr std::int32_t AddToSlot(std::int32_t value, std::int32_t step) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                   static_cast<std::uint32_t>(step));
}

// The text a slot is shown as in the given kind (see the top of this header).
std::string OptionValueText(OptionDisplay kind, std::int32_t slot);
// The blanks written over a shown value before it is shown again while it is stepped:
// Number 5, Controller none, Delay 3, Switch 3, MineDelay 6, MoveTime 8.
std::string_view OptionBlank(OptionDisplay kind);

// "On", "Off" or the count, decided as the top of this header says.
std::string AmmoText(std::int32_t slot);
// The blanks written over an ammunition value before it is shown again.
inline constexpr std::string_view kAmmoBlank = "   ";

}  // namespace quib

#endif  // QUIB_CHALLENGE_OPTION_FIELDS_H_
