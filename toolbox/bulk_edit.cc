/*
 * Edits many missions of a campaign at once, by NAME=VALUE words or by copying parts of one
 * mission onto others. A word goes through CheckWord, which finds the field and hands the value to
 * the text or slot check; the result is a Change that SetFields later writes. Both SetFields and
 * CopyParts check everything before the first write, so a non-empty list of errors means the set
 * is as it was. Without force, a value passes only if the editor could have stored it; force lifts
 * that rule but not the limits of field width and number range. The remaining functions read and
 * print mission lists, part names and the help on field names.
 */
#include "toolbox/bulk_edit.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "base/utf8.h"
#include "challenge/option_fields.h"
#include "challenge/text_fields.h"
#include "toolbox/byte_text.h"
#include "toolbox/campaign_view.h"
#include "toolbox/field_names.h"

namespace quib {
namespace {

// A decimal number, optionally signed, within the signed 32-bit range.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  // The sign is already off, so a lone "-" is refused here. Ten digits hold every 32-bit value,
  // and even 9999999999 fits the 64-bit sum, so the loop cannot overflow; the range is judged only
  // after the sign is applied, which lets -2147483648 through. Leading zeros count as digits:
  // eleven characters are refused whatever their value.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// A number no larger than 25 digits allow, for mission lists.
std::optional<int> ParseSmall(std::string_view text) {
  // At most three digits, so the result is 0 to 999 and cannot overflow; callers check the real
  // range. Signs and blanks are refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// What one NAME=VALUE sets, once checked.
struct Change {
  // Tells the two kinds of change apart: null means slot and value hold the change. It points at
  // the caller's entry in the table of names, and SetFields compares these pointers to find a
  // field named twice.
  const NamedText* text = nullptr;  // a text field, its new leading bytes in bytes
  std::vector<std::uint8_t> bytes;
  int slot = 0;  // else a slot and its value
  std::int32_t value = 0;
};

std::string Hidden(int slot) { return "Slot " + std::to_string(slot); }

// "Slot N" for a slot, any case; 0 when name is none.
int SlotNumber(std::string_view name) {
  // Six characters are "slot " and at least one digit. Slots count from 1, which leaves 0 free to
  // mean no slot; "Slot 0" and numbers above kSlots therefore end as unknown names.
  if (name.size() < 6 || !SameName(name.substr(0, 5), "slot ")) return 0;
  const std::optional<int> slot = ParseSmall(name.substr(5));
  return slot && *slot >= 1 && *slot <= kSlots ? *slot : 0;
}

// Turns value into the bytes to write over the start of the field. With force only the field's
// full width limits it; without, each character must be one the editor stores and the count must
// fit the part it edits.
bool CheckText(const NamedText& text, const std::string& value, bool force, Change* change,
               std::string* error) {
  const std::string name = text.name + ": ";
  // The characters as the JSON form stores them, one byte each, with or without force.
  std::string problem;
  if (!ScreenTextAsBytes(value, &change->bytes, &problem)) {
    *error = name + problem;
    return false;
  }
  if (force) {
    if (change->bytes.size() > TextWidth(text)) {
      *error = name + std::to_string(change->bytes.size()) +
               " characters, longer than the field's " + std::to_string(TextWidth(text));
      return false;
    }
  } else {
    // value is UTF-8 while bytes holds one byte per character, so two positions advance together:
    // after a two-byte first character, i is 1 and at is 2. The decoded character serves only the
    // error message, which quotes what was typed.
    std::size_t at = 0;  // where character i starts in value
    for (std::size_t i = 0; i < change->bytes.size(); ++i) {
      char32_t typed = 0;
      const std::size_t length = DecodeUtf8(value, at, &typed);  // well-formed: converted above
      at += length;
      const std::optional<std::uint8_t> stored = StoredChar(change->bytes[i]);
      if (!stored) {
        *error = name + "the editor cannot type " + QuotedCharacter(typed) + " (character " +
                 std::to_string(i + 1) + "); --force stores it as given";
        return false;
      }
      // The byte kept is the one StoredChar gives, which need not be the one typed.
      change->bytes[i] = *stored;
    }
    if (change->bytes.size() > text.field->editable) {
      *error = name + std::to_string(change->bytes.size()) + " characters, the editor takes " +
               std::to_string(text.field->editable) +
               (text.field->editable < TextWidth(text) ? "; --force takes up to " +
                                                             std::to_string(TextWidth(text))
                                                       : std::string());
      return false;
    }
  }
  // Blanks fill the rest of the editable part, so no end of an older, longer text stays behind.
  // With 20 editable characters, a value of 3 becomes 3 characters and 17 blanks, and an empty
  // value blanks all 20. Bytes past the editable part are left alone unless a forced value reaches
  // them.
  change->bytes.resize(std::max(change->bytes.size(), text.field->editable), ' ');
  change->text = &text;
  return true;
}

bool CheckSlot(const NamedSlot& named, const std::string& value, bool force, Change* change,
               std::string* error) {
  const std::string name = named.name + ": ";
  // A value's name is tried before a number. Force does not help a value that is neither, since
  // there would be nothing to store.
  std::optional<std::int32_t> number = ValueOfName(named, value);
  if (!number) number = ParseInt32(value);
  if (!number) {
    *error = name + Excerpt(value) + " is not a number" +
             (named.value_names.empty() ? "" : " nor one of " + ValueNameList(named));
    return false;
  }
  if (!force && !EditorCanSet(named, *number)) {
    *error = name + std::to_string(*number) + " is not a value the editor sets (" +
             EditorValues(named) + "); --force sets it anyway";
    return false;
  }
  change->slot = named.slot;
  change->value = *number;
  return true;
}

// Checks one word and fills change, or fails with a message in error. Names are tried as a text,
// then as a shown slot, then as "Slot N".
bool CheckWord(const std::string& word, bool force, Change* change, std::string* error) {
  const std::size_t equals = word.find('=');
  if (equals == std::string::npos) {
    *error = Excerpt(word) + " is not NAME=VALUE";
    return false;
  }
  // Blanks around the name are no part of it, on either side.
  std::string_view name = std::string_view(word).substr(0, equals);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  // Only the first equals sign parts the word, so the value may hold more of them. Its blanks are
  // kept: "Password = X" sets a text that starts with a blank.
  const std::string value = word.substr(equals + 1);
  if (const NamedText* text = FindNamedText(name)) {
    return CheckText(*text, value, force, change, error);
  }
  if (const NamedSlot* named = FindNamedSlot(name)) {
    return CheckSlot(*named, value, force, change, error);
  }
  if (const int slot = SlotNumber(name)) {
    const std::vector<int> hidden = HiddenSlots();
    // A slot that has a name on a screen is refused by number even with force. This leaves one way
    // to name each slot, which the search for fields given twice in SetFields relies on.
    if (std::find(hidden.begin(), hidden.end(), slot) == hidden.end()) {
      for (auto slots : {GeneralOptionSlots(), WeaponSlots()}) {
        for (const NamedSlot& named : slots) {
          if (named.slot == slot) {
            *error = Hidden(slot) + " is shown as \"" + named.name + "\": set it by that name";
          }
        }
      }
      return false;
    }
    // The number is checked before force is asked for, so a malformed value is reported as such
    // and not answered with advice to use --force.
    const std::optional<std::int32_t> number = ParseInt32(value);
    if (!number) {
      *error = Hidden(slot) + ": " + Excerpt(value) + " is not a number";
      return false;
    }
    if (!force) {
      *error = Hidden(slot) + ": no screen shows this slot, so the editor never sets it; "
               "--force sets it anyway";
      return false;
    }
    change->slot = slot;
    change->value = *number;
    return true;
  }
  *error = "no field is named " + Excerpt(name) + " (quibchl set --help lists the names)";
  return false;
}

// The congratulations texts belong to the campaign as a whole, so they need no mission and are
// written once.
bool IsCampaignField(const Change& change) {
  return change.text != nullptr && change.text->block == TextBlock::Congrats;
}

}  // namespace

// Reads single missions and ranges parted by commas. The set sorts them and drops repeats:
// "7,3,5-7" gives 3, 5, 6, 7. On failure missions is left untouched.
bool ParseMissionList(std::string_view text, std::vector<int>* missions, std::string* error) {
  std::set<int> chosen;
  std::string_view rest = text;
  bool ok = !text.empty();
  while (ok) {
    const std::size_t comma = rest.find(',');
    // Without a comma, substr takes all that is left. An empty item, as after the comma of "3,",
    // fails in ParseSmall and so refuses the whole list.
    const std::string_view item = rest.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::optional<int> first = ParseSmall(item.substr(0, dash));
    const std::optional<int> last = dash == std::string_view::npos ? first
                                                                   : ParseSmall(item.substr(dash + 1));
    // Refuses mission 0, anything past kMissions and backward ranges such as "5-3". "1-2-3" fails
    // earlier, as its second half "2-3" is no number.
    ok = first && last && *first >= 1 && *first <= *last && *last <= kMissions;
    for (int m = ok ? *first : 1; ok && m <= *last; ++m) chosen.insert(m);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (!ok) {
    *error = Excerpt(text) + " is not a list of missions 1 to 25 (like 2-25 or 3,5,7)";
    return false;
  }
  missions->assign(chosen.begin(), chosen.end());
  return true;
}

// Joins neighbours into ranges: 2, 3, 4, 7 becomes "missions 2-4,7". Expects the ascending list
// without repeats that ParseMissionList gives.
std::string MissionsText(const std::vector<int>& missions) {
  std::string text;
  for (std::size_t i = 0; i < missions.size();) {
    std::size_t j = i;
    while (j + 1 < missions.size() && missions[j + 1] == missions[j] + 1) ++j;
    text += (text.empty() ? "" : ",") + std::to_string(missions[i]);
    if (j > i) text += "-" + std::to_string(missions[j]);
    i = j + 1;
  }
  return (missions.size() == 1 ? "mission " : "missions ") + text;
}

bool NamesMissionField(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    Change change;
    std::string error;
    // Checked as if forced, so a word that fails only for want of force still counts as naming a
    // mission's field. Words that fail even so are passed over and their errors dropped; SetFields
    // reports them.
    if (CheckWord(word, true, &change, &error) && !IsCampaignField(change)) return true;
  }
  return false;
}

// Applies every word to each chosen mission, or none of them: the errors of all words are gathered
// first, so one run shows them all.
std::vector<std::string> SetFields(ChallengeSet& set, const std::vector<int>& missions,
                                   const std::vector<std::string>& words, bool force) {
  std::vector<std::string> errors;
  std::vector<Change> changes;
  for (const std::string& word : words) {
    Change change;
    std::string error;
    if (!CheckWord(word, force, &change, &error)) {
      errors.push_back(error);
      continue;
    }
    // One field given two values: which one was meant is not for set to guess.
    for (const Change& earlier : changes) {
      // A text change leaves slot at 0 and a slot change leaves text null, so this one comparison
      // serves both kinds. The break keeps it to one error per repeated word.
      if (earlier.text == change.text && earlier.slot == change.slot) {
        errors.push_back(Excerpt(word.substr(0, word.find('='))) + " names a field given before");
        break;
      }
    }
    changes.push_back(std::move(change));
  }
  if (!errors.empty()) return errors;
  ChallengeSet edited = set;
  for (const Change& change : changes) {
    // A congratulations text is written a single time, with 1 as the mission number, even when
    // missions is empty.
    for (int m : IsCampaignField(change) ? std::vector<int>{1} : missions) {
      if (change.text != nullptr) {
        // A view into edited, so the copy below writes straight into the campaign. CheckText has
        // already limited the length of bytes.
        const Bytes field =
            FieldBytes(TextBlockBytes(edited, change.text->block, m), *change.text->field);
        std::copy(change.bytes.begin(), change.bytes.end(), field.begin());
      } else {
        SetSlot(edited, m, change.slot, change.value);
      }
    }
  }
  set = edited;
  return errors;
}

std::string SetNamesHelp() {
  const auto line = [](const std::string& name, const std::string& values) {
    std::string text = "  " + name;
    // Values start at column 24; a name too long for that gets one blank after it instead.
    text.resize(std::max<std::size_t>(text.size() + 1, 24), ' ');
    return text + values + "\n";
  };
  std::string help = "Texts of a mission (the characters the editor edits):\n";
  for (const NamedText& text : TextNames()) {
    if (text.block == TextBlock::Congrats) continue;
    help += line(text.name, std::to_string(text.field->editable) + " characters");
  }
  help += "Texts of the congratulations screen (no --mission needed):\n";
  for (const NamedText& text : TextNames()) {
    if (text.block == TextBlock::Congrats) {
      help += line(text.name, std::to_string(text.field->editable) + " characters");
    }
  }
  for (const auto& [title, slots] :
       {std::pair{"General options:\n", GeneralOptionSlots()}, std::pair{"Weapons:\n", WeaponSlots()}}) {
    help += title;
    for (const NamedSlot& named : slots) {
      std::string values = EditorValues(named);
      for (const ValueName& name : named.value_names) {
        values += ", " + name.name + " = " + std::to_string(name.value);
      }
      help += line(named.name, values);
    }
  }
  std::string hidden;
  const std::vector<int> slots = HiddenSlots();
  // Runs of slots are shortened: 3, 4, 5, 9 would print as "Slot 3 to 5, Slot 9". Setting i to
  // last makes the loop go on after the run.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::size_t last = i;
    while (last + 1 < slots.size() && slots[last + 1] == slots[last] + 1) ++last;
    hidden += (hidden.empty() ? "" : ", ") + Hidden(slots[i]) +
              (last > i ? " to " + std::to_string(slots[last]) : "");
    i = last;
  }
  return help + "Slots no screen shows (with --force only):\n  " + hidden + "\n";
}

// A name that matches no entry gives nullopt, and the message is left to the caller.
std::optional<CopyPart> ParseCopyPart(std::string_view name) {
  constexpr struct {
    const char* name;
    CopyPart part;
  } kParts[] = {{"texts", CopyPart::kTexts},         {"password", CopyPart::kPassword},
                {"landscape", CopyPart::kLandscape}, {"team", CopyPart::kTeam},
                {"options", CopyPart::kOptions},     {"weapons", CopyPart::kWeapons}};
  for (const auto& part : kParts) {
    if (SameName(part.name, name)) return part.part;
  }
  return std::nullopt;
}

namespace {

// The text fields a part copies: lines 2 to 9, the password, the landscape or the team's six.
std::vector<const NamedText*> CopiedTexts(CopyPart part) {
  std::vector<const NamedText*> texts;
  for (const NamedText& text : TextNames()) {
    const std::string_view name = text.name;
    // Fields are picked by their names as spelled in TextNames, so renaming one there without
    // changing it here silently drops it from the copy. Options and weapons have no texts and give
    // an empty list.
    const bool copied =
        part == CopyPart::kTexts       ? text.block == TextBlock::MissionText &&
                                             name.starts_with("Lines ") && name != "Lines 1"
        : part == CopyPart::kPassword  ? name == "Password"
        : part == CopyPart::kLandscape ? name == "Landscape"
        : part == CopyPart::kTeam      ? text.block == TextBlock::CpuTeam
                                       : false;
    if (copied) texts.push_back(&text);
  }
  return texts;
}

// Empty for the parts made of texts, so callers can run the text loop and the slot loop for any
// part.
std::span<const NamedSlot> CopiedSlots(CopyPart part) {
  if (part == CopyPart::kOptions) return GeneralOptionSlots();
  if (part == CopyPart::kWeapons) return WeaponSlots();
  return {};
}

// Only the leading bytes the editor edits; what follows them in the field is neither checked nor
// copied.
ConstBytes EditedBytes(const ChallengeSet& set, int mission, const NamedText& text) {
  return FieldBytes(TextBlockBytes(set, text.block, mission), *text.field)
      .first(text.field->editable);
}

// Why the editor could not have written what part holds in mission from; empty when it could.
std::vector<std::string> CopyErrors(const ChallengeSet& set, int from, CopyPart part) {
  std::vector<std::string> errors;
  const std::string where = "mission " + std::to_string(from) + ", ";
  for (const NamedText* text : CopiedTexts(part)) {
    const ConstBytes bytes = EditedBytes(set, from, *text);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint8_t c = bytes[i];
      if (IsStoredChar(c)) continue;
      errors.push_back(where + text->name + ": the editor never stores " +
                       QuotedCharacter(ScreenCharacter(c)) + " (character " +
                       std::to_string(i + 1) + "); --force copies it as it is");
      // One error per field is enough: the first character that does not fit.
      break;
    }
  }
  for (const NamedSlot& named : CopiedSlots(part)) {
    const std::int32_t value = Slot(set, from, named.slot);
    if (!EditorCanSet(named, value)) {
      errors.push_back(where + named.name + ": " + std::to_string(value) +
                       " is not a value the editor sets (" + EditorValues(named) +
                       "); --force copies it anyway");
    }
  }
  return errors;
}

}  // namespace

// Copies the parts from one mission to each in to. Unless forced, the source must hold only what
// the editor could have written, and one error stops the whole copy before any write.
std::vector<std::string> CopyParts(ChallengeSet& set, int from, const std::vector<int>& to,
                                   const std::vector<CopyPart>& parts, bool force) {
  std::vector<std::string> errors;
  if (!force) {
    for (CopyPart part : parts) {
      for (std::string& error : CopyErrors(set, from, part)) errors.push_back(std::move(error));
    }
    if (!errors.empty()) return errors;
  }
  // Reading from a snapshot keeps the source fixed while set changes, so to may contain from, and
  // std::copy never works on overlapping ranges.
  const ChallengeSet source = set;
  const auto copy = [](ConstBytes bytes, Bytes onto) { std::copy(bytes.begin(), bytes.end(), onto.begin()); };
  for (int m : to) {
    for (CopyPart part : parts) {
      // The team is copied as one whole block, not field by field, so bytes beyond the editable
      // characters come along too.
      if (part == CopyPart::kTeam) {
        copy(CpuTeam(source, from), CpuTeam(set, m));
        continue;
      }
      for (const NamedText* text : CopiedTexts(part)) {
        copy(EditedBytes(source, from, *text),
             FieldBytes(TextBlockBytes(set, text->block, m), *text->field));
      }
      for (const NamedSlot& named : CopiedSlots(part)) {
        SetSlot(set, m, named.slot, Slot(source, from, named.slot));
      }
    }
  }
  return errors;
}

}  // namespace quib
