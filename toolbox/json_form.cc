#include "toolbox/json_form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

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

// Byte b becomes the character U+00bb, in UTF-8.
std::string EncodeText(ConstBytes bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

// The inverse of EncodeText; false with *error set for a character above U+00FF.
bool DecodeText(const std::string& text, std::vector<std::uint8_t>* bytes, std::string* error) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t code = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      code = lead & 0x07, length = 4;
    } else if (lead >= 0xE0) {
      code = lead & 0x0F, length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1F, length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    }
    if (code > 0xFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      *error = "character " + std::string(hex) + " at position " +
               std::to_string(bytes->size() + 1) +
               " stands for no byte (only U+0000 to U+00FF do)";
      return false;
    }
    bytes->push_back(static_cast<std::uint8_t>(code));
    i += length;
  }
  return true;
}

// Collects errors, each under the name of the place it was found.
class Reader {
 public:
  std::vector<std::string> errors;

  void Error(const std::string& where, const std::string& what) {
    errors.push_back(where + ": " + what);
  }

  // Checks that object holds exactly the keys; reports unknown and missing ones.
  bool Keys(const Json& object, const std::string& where, std::initializer_list<const char*> keys) {
    if (!object.is_object()) {
      Error(where, std::string("expected an object, got ") + object.type_name());
      return false;
    }
    std::set<std::string> known;
    for (const char* key : keys) known.insert(key);
    for (const auto& [key, value] : object.items()) {
      if (!known.count(key)) Error(where, "unknown key \"" + key + "\"");
    }
    bool complete = true;
    for (const char* key : keys) {
      if (!object.contains(key)) {
        Error(where, std::string("the key \"") + key + "\" is missing");
        complete = false;
      }
    }
    return complete;
  }

  // Reads one text field of exactly field.size() bytes.
  void Text(const Json& value, const std::string& where, Bytes field) {
    if (!value.is_string()) {
      Error(where, std::string("expected a text, got ") + value.type_name());
      return;
    }
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!DecodeText(value.get_ref<const std::string&>(), &bytes, &problem)) {
      Error(where, problem);
      return;
    }
    if (bytes.size() != field.size()) {
      Error(where, std::to_string(bytes.size()) + " characters, the field holds " +
                       std::to_string(field.size()));
      return;
    }
    std::copy(bytes.begin(), bytes.end(), field.begin());
  }

  // Reads an array of texts, one per line.
  template <typename LineOf>
  void Lines(const Json& value, const std::string& where, int count, LineOf line_of) {
    if (!value.is_array()) {
      Error(where, std::string("expected an array of ") + std::to_string(count) +
                       " texts, got " + value.type_name());
      return;
    }
    if (value.size() != static_cast<std::size_t>(count)) {
      Error(where, std::to_string(value.size()) + " lines, there are " + std::to_string(count));
      return;
    }
    for (int n = 1; n <= count; ++n) {
      Text(value[static_cast<std::size_t>(n - 1)], where + " " + std::to_string(n), line_of(n));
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

  void Slots(const Json& value, const std::string& where, ChallengeSet& set, int mission) {
    if (!value.is_object()) {
      Error(where, std::string("expected an object of 49 slots, got ") + value.type_name());
      return;
    }
    for (const auto& [key, slot_value] : value.items()) {
      int slot = 0;
      for (char c : key) slot = (c >= '0' && c <= '9' && slot < 100) ? slot * 10 + (c - '0') : 100;
      if (key.empty() || key[0] == '0' || slot < 1 || slot > kSlots) {
        Error(where, "unknown slot \"" + key + "\" (slots are \"1\" to \"49\")");
      }
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
      const std::string key = std::to_string(slot);
      const std::string place = where + " " + key;
      if (!value.contains(key)) {
        Error(where, "slot " + key + " is missing");
        continue;
      }
      std::int32_t number = 0;
      if (Integer(value[key], place, &number)) SetSlot(set, mission, slot, number);
    }
  }
};

// Follows the parse to find keys given twice in one object, which JSON readers take silently
// (the last one wins): after a hand edit or a merge that is a field given two values.
class DuplicateKeys {
 public:
  std::vector<std::string> errors;

  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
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
          errors.push_back(Where() + ": the key \"" + top.last_key + "\" is given twice");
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
    std::string where = in_mission ? "mission " + std::to_string(stack_[1].elements)
                                   : std::string("the campaign");
    if (stack_.size() == 4 && in_mission) where += ", " + stack_[2].last_key;
    return where;
  }

  std::vector<Frame> stack_;
};

}  // namespace

std::string CampaignToJson(const ChallengeSet& set) {
  OrderedJson missions = OrderedJson::array();
  for (int m = 1; m <= kMissions; ++m) {
    OrderedJson mission;
    mission["Mission"] = m;
    OrderedJson lines = OrderedJson::array();
    for (int n = 1; n <= static_cast<int>(kMissionLines); ++n) {
      lines.push_back(EncodeText(MissionLine(set, m, n)));
    }
    mission["Lines"] = lines;
    mission["Landscape"] = EncodeText(Landscape(set, m));
    mission["Password"] = EncodeText(Password(set, m));
    for (const TeamKey& team : kTeamKeys) {
      mission[team.key] = EncodeText(TeamFieldBytes(set, m, team.field));
    }
    OrderedJson slots;
    for (int k = 1; k <= kSlots; ++k) slots[std::to_string(k)] = Slot(set, m, k);
    mission["Slots"] = slots;
    missions.push_back(mission);
  }
  OrderedJson congrats = OrderedJson::array();
  for (int n = 1; n <= static_cast<int>(kCongratsLines); ++n) {
    congrats.push_back(EncodeText(CongratsLine(set, n)));
  }
  OrderedJson root;
  root["Format"] = kJsonFormat;
  root["Missions"] = missions;
  root["Congrats"] = congrats;
  return root.dump(2, ' ', /*ensure_ascii=*/true) + "\n";
}

std::vector<std::string> CampaignFromJson(std::string_view text, ChallengeSet* set) {
  Reader reader;
  DuplicateKeys duplicates;
  Json root;
  try {
    root = Json::parse(text, std::ref(duplicates));
  } catch (const Json::exception& e) {  // a syntax error, or a number too large for a double
    // The library's text starts with its own tag ("[json.exception.parse_error.101] ").
    std::string what = e.what();
    if (const auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 &&
                                          end != std::string::npos) {
      what = what.substr(end + 2);
    }
    return {"not JSON: " + what};
  }
  reader.errors = duplicates.errors;
  if (!reader.Keys(root, "the campaign", {"Format", "Missions", "Congrats"})) {
    return reader.errors;
  }
  if (root["Format"] != kJsonFormat) {
    reader.Error("Format", root["Format"].dump() + " is not \"" + kJsonFormat + "\"");
    return reader.errors;
  }

  const Json& missions = root["Missions"];
  if (!missions.is_array()) {
    reader.Error("Missions", std::string("expected an array of 25 missions, got ") +
                                 missions.type_name());
  } else if (missions.size() != kMissions) {
    reader.Error("Missions", std::to_string(missions.size()) + " missions, a campaign has " +
                                 std::to_string(kMissions));
  } else {
    for (int m = 1; m <= kMissions; ++m) {
      const Json& mission = missions[static_cast<std::size_t>(m - 1)];
      const std::string where = "mission " + std::to_string(m);
      if (!reader.Keys(mission, where,
                       {"Mission", "Lines", "Landscape", "Password", "SampleBank", "TeamName",
                        "Captain", "Member2", "Member3", "Member4", "Slots"})) {
        continue;
      }
      std::int32_t number = 0;
      if (reader.Integer(mission["Mission"], where + ", Mission", &number) && number != m) {
        reader.Error(where + ", Mission",
                     std::to_string(number) + " where mission " + std::to_string(m) +
                         " stands (the missions come in order)");
      }
      reader.Lines(mission["Lines"], where + ", Lines", static_cast<int>(kMissionLines),
                   [&](int n) { return MissionLine(*set, m, n); });
      reader.Text(mission["Landscape"], where + ", Landscape", Landscape(*set, m));
      reader.Text(mission["Password"], where + ", Password", Password(*set, m));
      for (const TeamKey& team : kTeamKeys) {
        reader.Text(mission[team.key], where + ", " + team.key,
                    TeamFieldBytes(*set, m, team.field));
      }
      reader.Slots(mission["Slots"], where + ", Slots", *set, m);
    }
  }
  reader.Lines(root["Congrats"], "Congrats", static_cast<int>(kCongratsLines),
               [&](int n) { return CongratsLine(*set, n); });
  return reader.errors;
}

}  // namespace quib
