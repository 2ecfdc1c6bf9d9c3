// The names the JSON form and `quibchl set` give a mission's fields, all taken from the editor's
// field tables: options and weapons by their labels, values by the texts the screens show them as.
//
// Name matching for people typing (FindNamed*) ignores case and takes '_' for a space.
#ifndef QUIB_TOOLBOX_FIELD_NAMES_H_
#define QUIB_TOOLBOX_FIELD_NAMES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "challenge/option_fields.h"
#include "challenge/text_fields.h"

namespace quib {

// A label's text before its run of dots: "Points................1 : " gives "Points",
// "Custom Landscape.. L : " gives "Custom Landscape".
std::string LabelText(std::string_view label);

// A value the screen shows as a word rather than as its digits: "GOOD" 0, "INFINITE" 70, "On" -1.
struct ValueName {
  std::string name;
  std::int32_t value;
};

// An option slot one of the two option screens shows, named after its label: the label's text
// before its dots ("Points", "Move Time", "Bazooka"), and the line's key after it where two
// labels of the screen share that text ("Unknown [0,1,2] A", "Unknown [0,1,2] B").
struct NamedSlot {
  std::string name;
  int slot;                             // 1..49
  const OptionLine* option = nullptr;   // a general option's line, or
  const WeaponLine* weapon = nullptr;   // a weapon's line
  // The slot's words: the screen's texts of the values in the editor's range that are not the
  // value's own digits. Controller GOOD OKAY POOR, Delay OFF, Switch OFF ON, MineDelay OFF
  // RANDOM, MoveTime INFINITE, ammunition On Off; none for a plain number.
  std::vector<ValueName> value_names;
};

// The general options in the screen's drawing order (19), the weapons likewise (16).
std::span<const NamedSlot> GeneralOptionSlots();
std::span<const NamedSlot> WeaponSlots();

// The word the screen shows for exactly this 32-bit value, if there is one.
std::optional<std::string> NameOfValue(const NamedSlot& slot, std::int32_t value);

// The value of a word (any case): "infinite" is 70 for Move Time.
std::optional<std::int32_t> ValueOfName(const NamedSlot& slot, std::string_view word);

// "GOOD, OKAY, POOR"; empty for a plain number.
std::string ValueNameList(const NamedSlot& slot);

// Whether the editor can put value into the slot: inside the line's range and, where the line
// steps by more than 1, a whole number of steps from either end (the values stepping reaches,
// as it wraps from one end to the other).
bool EditorCanSet(const NamedSlot& slot, std::int32_t value);

// Whether value lies inside the line's range, on its steps or not.
bool EditorInRange(const NamedSlot& slot, std::int32_t value);

// The values EditorCanSet takes, for a message: "500..10000 in steps of 250", "-1..25";
// EditorRange without the steps: "500..10000".
std::string EditorValues(const NamedSlot& slot);
std::string EditorRange(const NamedSlot& slot);

// A text field under its name: a mission's "Lines 1".."Lines 9", "Password", "Landscape",
// "TeamName", "Captain", "Member2".."Member4", "SampleBank" (the field tables' own names), and
// the congratulations screen's "Congrats 1".."Congrats 10".
struct NamedText {
  std::string name;
  TextBlock block;
  const TextField* field;
};
std::span<const NamedText> TextNames();

// Whether the field's last byte is a NUL terminator (every block but the computer team's).
bool IsTerminated(TextBlock block);

// The characters a text may have: the stored field less its terminator.
std::size_t TextWidth(const NamedText& text);

// Looks a name up as a person may type it.
const NamedSlot* FindNamedSlot(std::string_view name);  // general options, then weapons
const NamedText* FindNamedText(std::string_view name);

// Whether two names are the same as a person types them: case ignored, '_' taken for a space.
bool SameName(std::string_view a, std::string_view b);

}  // namespace quib

#endif  // QUIB_TOOLBOX_FIELD_NAMES_H_
