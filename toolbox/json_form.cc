#include "toolbox/json_form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "toolbox/byte_text.h"
#include "toolbox/campaign_view.h"
#include "toolbox/field_names.h"

namespace quib {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The CpuTeam fields by their JSON keys, in block order.
struct TeamKey {
  const char* key;
  TeamField field;
};
constexpr TeamKey kTeamKeys[] = {
    {"SampleBank", TeamField::SampleBank}, {"TeamName", TeamField::TeamName},
    {"Captain", TeamField::Captain},       {"Member2", TeamField::Member2},
    {"Member3", TeamField::Member3},       {"Member4", TeamField::Member4},
};

constexpr const char* kBytesKey = "Bytes";

// "1 line", "8 lines".
std::string Count(std::size_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// A text field as export writes it: without its padding and terminator where reading gives the
// same bytes back, else whole under "Bytes".
OrderedJson ExportText(ConstBytes bytes, bool terminated) {
  if (terminated && bytes.back() != 0) {
    OrderedJson whole;
    whole[kBytesKey] = BytesAsScreenText(bytes);
    return whole;
  }
  ConstBytes text = terminated ? bytes.first(bytes.size() - 1) : bytes;
  while (!text.empty() && text.back() == ' ') text = text.first(text.size() - 1);
  return BytesAsScreenText(text);
}

OrderedJson ExportSlot(const NamedSlot& named, std::int32_t value) {
  if (std::optional<std::string> name = NameOfValue(named, value)) return *name;
  return value;
}

// Error lines up to kMaxJsonErrors; the ones past it only counted.
class ErrorList {
 public:
  void Add(std::string line) {
    if (lines_.size() < kMaxJsonErrors) {
      lines_.push_back(std::move(line));
    } else {
      ++left_out_;
    }
  }
  bool empty() const { return lines_.empty(); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = lines_;
    if (left_out_ > 0) {
      lines.push_back("... and " + Count(left_out_, "more error"));
    }
    return lines;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t left_out_ = 0;
};

const Json* Member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Reads one form into a campaign, collecting every error under the place it was found.
class Reader {
 public:
  // full_form: the first form's keys; latin1: its texts and the second form's, byte b as
  // U+00bb (else as the screens draw it).
  Reader(ErrorList& errors, bool full_form, bool latin1)
      : errors_(errors), full_form_(full_form), latin1_(latin1) {}

  void Error(const std::string& where, const std::string& what) {
    errors_.Add(where + ": " + what);
  }

  // Reports every key of object not among keys and every one of keys it lacks; false when the
  // value is no object.
  bool Keys(const Json& object, const std::string& where, std::initializer_list<const char*> keys) {
    if (!object.is_object()) {
      Error(where, std::string("expected an object, got ") + object.type_name());
      return false;
    }
    for (const auto& item : object.items()) {
      const std::string& key = item.key();
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
        Error(where, "unknown key " + Excerpt(key));
      }
    }
    for (const char* key : keys) {
      if (!object.contains(key)) Error(where, std::string("the key \"") + key + "\" is missing");
    }
    return true;
  }

  // Reads one text field into bytes; terminated: its last byte is a NUL terminator.
  void Text(const Json& value, const std::string& where, Bytes field, bool terminated) {
    if (!full_form_ && value.is_object()) {
      if (!Keys(value, where, {kBytesKey}) || !value.contains(kBytesKey)) return;
      WholeText(value[kBytesKey], where + ", " + kBytesKey, field);
      return;
    }
    if (full_form_) {
      WholeText(value, where, field);
      return;
    }
    std::vector<std::uint8_t> bytes;
    if (!Decode(value, where, &bytes)) return;
    const std::size_t width = field.size() - (terminated ? 1 : 0);
    if (bytes.size() > width) {
      Error(where, std::to_string(bytes.size()) + " characters, longer than the field's " +
                       std::to_string(width));
      return;
    }
    std::fill(std::copy(bytes.begin(), bytes.end(), field.begin()), field.end(), ' ');
    if (terminated) field.back() = 0;
  }

  // Reads an array of texts, one per line.
  template <typename LineOf>
  void Lines(const Json& value, const std::string& where, int count, bool terminated,
             LineOf line_of) {
    if (!value.is_array()) {
      Error(where, std::string("expected an array of ") + std::to_string(count) +
                       " texts, got " + value.type_name());
      return;
    }
    if (value.size() != static_cast<std::size_t>(count)) {
      Error(where, Count(value.size(), "line") + ", there are " + std::to_string(count));
      return;
    }
    for (int n = 1; n <= count; ++n) {
      Text(value[static_cast<std::size_t>(n - 1)], where + " " + std::to_string(n), line_of(n),
           terminated);
    }
  }

  // Reads a signed 32-bit whole number; a number written with a fraction or an exponent counts
  // when its value is whole (5.0, 1e3).
  bool Integer(const Json& value, const std::string& where, std::int32_t* out) {
    constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
    constexpr auto kHigh = std::numeric_limits<std::int32_t>::max();
    if (!value.is_number()) {
      Error(where, std::string("expected a number, got ") + value.type_name());
      return false;
    }
    bool fits = false;
    if (value.is_number_unsigned()) {
      fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kHigh);
    } else if (value.is_number_integer()) {
      fits = value.get<std::int64_t>() >= kLow && value.get<std::int64_t>() <= kHigh;
    } else {
      const double number = value.get<double>();
      if (std::floor(number) != number) {
        Error(where, value.dump() + " is not a whole number");
        return false;
      }
      fits = number >= kLow && number <= kHigh;
    }
    if (!fits) {
      Error(where, value.dump() + " is outside " + std::to_string(kLow) + ".." +
                       std::to_string(kHigh));
      return false;
    }
    *out = value.is_number_float() ? static_cast<std::int32_t>(value.get<double>())
                                   : static_cast<std::int32_t>(value.get<std::int64_t>());
    return true;
  }

  // The slots keyed by number: all 49 in the first form, those no screen shows in this one.
  void NumberedSlots(const Json& value, const std::string& where, ChallengeSet& set,
                     int mission) {
    const std::vector<int> wanted = full_form_ ? AllSlots() : HiddenSlots();
    if (!value.is_object()) {
      Error(where, "expected an object of " + std::to_string(wanted.size()) + " slots, got " +
                       value.type_name());
      return;
    }
    for (const auto& item : value.items()) {
      const std::string& key = item.key();
      int slot = 0;
      for (char c : key) slot = (c >= '0' && c <= '9' && slot < 100) ? slot * 10 + (c - '0') : 100;
      if (key.empty() || key[0] == '0' || slot < 1 || slot > kSlots) {
        Error(where, "unknown slot " + Excerpt(key) + " (slots are \"1\" to \"49\")");
      } else if (std::find(wanted.begin(), wanted.end(), slot) == wanted.end()) {
        Error(where, "slot " + key + " is " + ShownName(slot) + ", given by that name");
      }
    }
    for (int slot : wanted) {
      const std::string key = std::to_string(slot);
      if (!value.contains(key)) {
        Error(where, "slot " + key + " is missing");
        continue;
      }
      std::int32_t number = 0;
      if (Integer(value[key], where + " " + key, &number)) SetSlot(set, mission, slot, number);
    }
  }

  // The slots of one option screen, keyed by their names.
  void NamedSlots(const Json& value, const std::string& where, std::span<const NamedSlot> slots,
                  ChallengeSet& set, int mission) {
    if (!value.is_object()) {
      Error(where, "expected an object of " + std::to_string(slots.size()) + " values, got " +
                       value.type_name());
      return;
    }
    for (const auto& item : value.items()) {
      const std::string& key = item.key();
      if (std::none_of(slots.begin(), slots.end(), [&](const NamedSlot& s) { return s.name == key; })) {
        Error(where, "unknown key " + Excerpt(key));
      }
    }
    for (const NamedSlot& named : slots) {
      const Json* given = Member(value, named.name.c_str());
      const std::string place = "mission " + std::to_string(mission) + ", " + named.name;
      if (given == nullptr) {
        Error(where, "the key \"" + named.name + "\" is missing");
        continue;
      }
      std::int32_t number = 0;
      if (given->is_string()) {
        const std::string& word = given->get_ref<const std::string&>();
        if (std::optional<std::int32_t> named_value = ValueOfName(named, word)) {
          SetSlot(set, mission, named.slot, *named_value);
        } else if (named.value_names.empty()) {
          Error(place, "expected a number, got string");
        } else {
          Error(place, Excerpt(word) + " is neither a number nor one of " + ValueNameList(named));
        }
      } else if (Integer(*given, place, &number)) {
        SetSlot(set, mission, named.slot, number);
      }
    }
  }

  void Mission(const Json& mission, int m, ChallengeSet& set) {
    const std::string where = "mission " + std::to_string(m);
    const bool object =
        full_form_ ? Keys(mission, where,
                          {"Mission", "Lines", "Landscape", "Password", "SampleBank", "TeamName",
                           "Captain", "Member2", "Member3", "Member4", "Slots"})
                   : Keys(mission, where,
                          {"Mission", "Lines", "Landscape", "Password", "SampleBank", "TeamName",
                           "Captain", "Member2", "Member3", "Member4", "Options", "Weapons",
                           "Slots"});
    if (!object) return;
    std::int32_t number = 0;
    if (const Json* given = Member(mission, "Mission");
        given && Integer(*given, where + ", Mission", &number) && number != m) {
      Error(where + ", Mission", std::to_string(number) + " where mission " + std::to_string(m) +
                                     " stands (the missions come in order)");
    }
    if (const Json* lines = Member(mission, "Lines")) {
      Lines(*lines, where + ", Lines", static_cast<int>(kMissionLines), true,
            [&](int n) { return MissionLine(set, m, n); });
    }
    if (const Json* text = Member(mission, "Landscape")) {
      Text(*text, where + ", Landscape", Landscape(set, m), true);
    }
    if (const Json* text = Member(mission, "Password")) {
      Text(*text, where + ", Password", Password(set, m), true);
    }
    for (const TeamKey& team : kTeamKeys) {
      if (const Json* text = Member(mission, team.key)) {
        Text(*text, where + ", " + team.key, TeamFieldBytes(set, m, team.field), false);
      }
    }
    if (const Json* options = Member(mission, "Options")) {
      NamedSlots(*options, where + ", Options", GeneralOptionSlots(), set, m);
    }
    if (const Json* weapons = Member(mission, "Weapons")) {
      NamedSlots(*weapons, where + ", Weapons", WeaponSlots(), set, m);
    }
    if (const Json* slots = Member(mission, "Slots")) {
      NumberedSlots(*slots, where + ", Slots", set, m);
    }
  }

 private:
  static std::vector<int> AllSlots() {
    std::vector<int> slots;
    for (int slot = 1; slot <= kSlots; ++slot) slots.push_back(slot);
    return slots;
  }

  // Where this form keeps a slot that a screen shows.
  static std::string ShownName(int slot) {
    for (const NamedSlot& named : GeneralOptionSlots()) {
      if (named.slot == slot) return "\"" + named.name + "\" under Options";
    }
    for (const NamedSlot& named : WeaponSlots()) {
      if (named.slot == slot) return "\"" + named.name + "\" under Weapons";
    }
    return "shown";
  }

  bool Decode(const Json& value, const std::string& where, std::vector<std::uint8_t>* bytes) {
    if (!value.is_string()) {
      Error(where, std::string("expected a text, got ") + value.type_name());
      return false;
    }
    std::string problem;
    const std::string& text = value.get_ref<const std::string&>();
    if (!(latin1_ ? TextAsBytes(text, bytes, &problem)
                  : ScreenTextAsBytes(text, bytes, &problem))) {
      Error(where, problem);
      return false;
    }
    return true;
  }

  // A text holding every byte of the field, terminator included.
  void WholeText(const Json& value, const std::string& where, Bytes field) {
    std::vector<std::uint8_t> bytes;
    if (!Decode(value, where, &bytes)) return;
    if (bytes.size() != field.size()) {
      Error(where, std::to_string(bytes.size()) + " characters, the field holds " +
                       std::to_string(field.size()));
      return;
    }
    std::copy(bytes.begin(), bytes.end(), field.begin());
  }

  ErrorList& errors_;
  bool full_form_;
  bool latin1_;
};

// Thrown from the parse to stop it at the first array or object nested too deep.
struct TooDeep {};

// Follows the parse: stops it past kMaxJsonDepth, and finds keys given twice in one object,
// which JSON readers take silently (the last one wins): after a hand edit or a merge that is a
// field given two values.
class ParseWatch {
 public:
  explicit ParseWatch(ErrorList& errors) : errors_(errors) {}

  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (depth >= kMaxJsonDepth) throw TooDeep{};
        CountElement();
        stack_.push_back({event == Event::object_start, {}, {}, 0});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!stack_.empty()) stack_.pop_back();
        break;
      case Event::key: {
        Frame& top = stack_.back();
        top.last_key = parsed.get<std::string>();
        if (!top.keys.insert(top.last_key).second) {
          errors_.Add(Where() + ": the key " + Excerpt(top.last_key) + " is given twice");
        }
        break;
      }
      case Event::value:
        CountElement();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool object;
    std::string last_key;
    std::set<std::string> keys;
    int elements;  // of an array, the ones begun so far
  };

  void CountElement() {
    if (!stack_.empty() && !stack_.back().object) ++stack_.back().elements;
  }

  // The place of the innermost object, named as the other errors name it.
  std::string Where() const {
    const bool in_mission = stack_.size() >= 3 && stack_[0].last_key == "Missions";
    if (!in_mission) return "the campaign";
    std::string where = "mission " + std::to_string(stack_[1].elements);
    if (stack_.size() >= 4) where += ", " + Excerpt(stack_[2].last_key, 40, Quotes::kNone);
    return where;
  }

  ErrorList& errors_;
  std::vector<Frame> stack_;
};

// The parser's own message without its tag, every byte outside printable ASCII escaped and the
// whole cut short: it may quote the token it stopped at, which can be any length.
std::string ParserMessage(const std::string& what) {
  std::string text = what;
  if (const auto end = text.find("] "); text.rfind("[json.exception", 0) == 0 &&
                                        end != std::string::npos) {
    text = text.substr(end + 2);
  }
  return Excerpt(text, 200, Quotes::kNone);
}

// "little-endian, with a byte order mark" and the like when text is UTF-16; empty otherwise.
std::string_view Utf16Order(std::string_view text) {
  if (text.size() < 2) return {};
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  if (byte(0) == 0xFF && byte(1) == 0xFE) return "little-endian, with a byte order mark";
  if (byte(0) == 0xFE && byte(1) == 0xFF) return "big-endian, with a byte order mark";
  if (byte(0) != 0 && byte(1) == 0) return "little-endian";
  if (byte(0) == 0 && byte(1) != 0) return "big-endian";
  return {};
}

// Line and column (from 1) of offset in text.
std::string PlaceOf(std::string_view text, std::size_t offset) {
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + offset, '\n');
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t column =
      offset - (line_start == std::string_view::npos || offset == 0 ? 0 : line_start + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string CampaignToJson(const ChallengeSet& set) {
  OrderedJson missions = OrderedJson::array();
  for (int m = 1; m <= kMissions; ++m) {
    OrderedJson mission;
    mission["Mission"] = m;
    OrderedJson lines = OrderedJson::array();
    for (int n = 1; n <= static_cast<int>(kMissionLines); ++n) {
      lines.push_back(ExportText(MissionLine(set, m, n), true));
    }
    mission["Lines"] = lines;
    mission["Landscape"] = ExportText(Landscape(set, m), true);
    mission["Password"] = ExportText(Password(set, m), true);
    for (const TeamKey& team : kTeamKeys) {
      mission[team.key] = ExportText(TeamFieldBytes(set, m, team.field), false);
    }
    OrderedJson options = OrderedJson::object();
    for (const NamedSlot& named : GeneralOptionSlots()) {
      options[named.name] = ExportSlot(named, Slot(set, m, named.slot));
    }
    mission["Options"] = options;
    OrderedJson weapons = OrderedJson::object();
    for (const NamedSlot& named : WeaponSlots()) {
      weapons[named.name] = ExportSlot(named, Slot(set, m, named.slot));
    }
    mission["Weapons"] = weapons;
    OrderedJson slots = OrderedJson::object();
    for (int k : HiddenSlots()) slots[std::to_string(k)] = Slot(set, m, k);
    mission["Slots"] = slots;
    missions.push_back(mission);
  }
  OrderedJson congrats = OrderedJson::array();
  for (int n = 1; n <= static_cast<int>(kCongratsLines); ++n) {
    congrats.push_back(ExportText(CongratsLine(set, n), true));
  }
  OrderedJson root;
  root["Format"] = kJsonFormat;
  root["Missions"] = missions;
  root["Congrats"] = congrats;
  // Every text's character as itself, but U+00A0 (byte 0xFF, a blank as the space is) as its
  // escape: outside the texts the document is ASCII, so no other U+00A0 is touched.
  std::string document = root.dump(2, ' ', /*ensure_ascii=*/false) + "\n";
  std::string out;
  for (std::size_t at = 0; at < document.size(); ++at) {
    if (document.compare(at, 2, "\xC2\xA0") == 0) {
      out += "\\u00a0";
      ++at;
    } else {
      out += document[at];
    }
  }
  return out;
}

std::vector<std::string> CampaignFromJson(std::string_view text, ChallengeSet* set) {
  // A file saved as UTF-16 (as some Windows editors do): its ASCII has a NUL byte beside each
  // character, the first among the first two bytes unless a byte order mark comes first.
  if (const std::string_view order = Utf16Order(text); !order.empty()) {
    return {"not JSON in UTF-8: the text is UTF-16 (" + std::string(order) +
            "); save it as UTF-8"};
  }
  // The parser takes a NUL byte for the end of the text, so what follows one would be ignored.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return {"not JSON: parse error at " + PlaceOf(text, nul) +
            ": a NUL byte, which JSON text never holds"};
  }
  ErrorList errors;
  ParseWatch watch(errors);
  Json root;
  try {
    root = Json::parse(text, std::ref(watch));
  } catch (const TooDeep&) {
    return {"not a campaign: arrays and objects nested deeper than " +
            std::to_string(kMaxJsonDepth) + " levels"};
  } catch (const Json::exception& e) {  // a syntax error, or a number too large for a double
    return {"not JSON: " + ParserMessage(e.what())};
  }
  Reader top(errors, false, false);
  if (!top.Keys(root, "the campaign", {"Format", "Missions", "Congrats"})) return errors.Lines();
  const Json* format = Member(root, "Format");
  if (format == nullptr) return errors.Lines();
  if (!format->is_string()) {
    top.Error("Format", std::string("expected a text, got ") + format->type_name());
    return errors.Lines();
  }
  if (*format != kJsonFormat && *format != kJsonLatin1Format && *format != kJsonFullFormat) {
    top.Error("Format", Excerpt(format->get_ref<const std::string&>()) + " is not \"" +
                            kJsonFormat + "\" (nor the older \"" + kJsonLatin1Format +
                            "\" or \"" + kJsonFullFormat + "\")");
    return errors.Lines();
  }
  Reader reader(errors, *format == kJsonFullFormat, *format != kJsonFormat);
  if (const Json* missions = Member(root, "Missions")) {
    if (!missions->is_array()) {
      reader.Error("Missions", std::string("expected an array of 25 missions, got ") +
                                   missions->type_name());
    } else if (missions->size() != kMissions) {
      reader.Error("Missions", Count(missions->size(), "mission") + ", a campaign has " +
                                   std::to_string(kMissions));
    } else {
      for (int m = 1; m <= kMissions; ++m) {
        reader.Mission((*missions)[static_cast<std::size_t>(m - 1)], m, *set);
      }
    }
  }
  if (const Json* congrats = Member(root, "Congrats")) {
    reader.Lines(*congrats, "Congrats", static_cast<int>(kCongratsLines), true,
                 [&](int n) { return CongratsLine(*set, n); });
  }
  return errors.Lines();
}

}  // namespace quib
