#include "toolbox/json_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"

namespace quib {
namespace {

using Json = nlohmann::ordered_json;

ChallengeSet RandomSet(unsigned seed) {
  std::mt19937 random(seed);
  ChallengeSet set;
  for (auto& b : set.bytes) b = static_cast<std::uint8_t>(random());
  return set;
}

ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

TEST(JsonFormTest, ExportThenImportIsTheIdentity) {
  // Random bytes put NULs, control codes, bytes above 0x7F, quotes and backslashes everywhere,
  // and values across the whole 32-bit range into every slot.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const ChallengeSet set = RandomSet(seed);
    ChallengeSet back;
    back.bytes.fill(0xAA);
    EXPECT_TRUE(CampaignFromJson(CampaignToJson(set), &back).empty());
    EXPECT_EQ(back, set) << "seed " << seed;
  }
  ChallengeSet edges;  // all zero, then the extremes of a slot
  SetSlot(edges, 1, 1, INT32_MIN);
  SetSlot(edges, 25, 49, INT32_MAX);
  ChallengeSet back;
  EXPECT_TRUE(CampaignFromJson(CampaignToJson(edges), &back).empty());
  EXPECT_EQ(back, edges);
}

TEST(JsonFormTest, WritesEveryByteAsTheCharacterOfTheSameCode) {
  ChallengeSet set = DefaultSet();
  const std::uint8_t password[] = {'A', '\\', '"', 0x01, 0x7F, 0xE9, 0xFF, ' ', 0x00};
  std::copy(std::begin(password), std::end(password), Password(set, 1).begin());
  SetSlot(set, 1, 42, -1);
  const std::string json = CampaignToJson(set);
  EXPECT_NE(json.find(R"("Password": "A\\\"\u0001\u007f\u00e9\u00ff \u0000")"),
            std::string::npos);
  EXPECT_NE(json.find(R"("Landscape": "        \u0000")"), std::string::npos);
  EXPECT_NE(json.find(R"("SampleBank": "ENGLISH ")"), std::string::npos);
  EXPECT_NE(json.find(R"("42": -1)"), std::string::npos);
  EXPECT_NE(json.find(R"(" C O N G R A T U L A T I O N S  \u0000")"), std::string::npos);
  EXPECT_EQ(json.rfind("{\n  \"Format\": \"quibstrike challenge 1\",\n  \"Missions\": [\n", 0), 0u);
  for (char c : json) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII is written";
}

TEST(JsonFormTest, ReadsCharactersWrittenAsUtf8) {
  // A hand-edited file may hold é as UTF-8 rather than as \u00e9.
  Json json = Json::parse(CampaignToJson(DefaultSet()));
  json["Missions"][0]["Password"] = std::string("CAF\xC3\xA9    ") + '\0';
  ChallengeSet set;
  ASSERT_TRUE(CampaignFromJson(json.dump(), &set).empty());
  const std::uint8_t expected[] = {'C', 'A', 'F', 0xE9, ' ', ' ', ' ', ' ', 0x00};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), Password(set, 1).begin()));
}

TEST(JsonFormTest, TakesAWholeNumberWrittenWithAFractionOrAnExponent) {
  Json json = Json::parse(CampaignToJson(DefaultSet()));
  json["Missions"][0]["Slots"]["49"] = 1500.0;
  std::string text = json.dump();
  text.replace(text.find("\"16\":100"), 8, "\"16\":1e2");
  ChallengeSet set;
  ASSERT_EQ(CampaignFromJson(text, &set), std::vector<std::string>{});
  EXPECT_EQ(Slot(set, 1, 49), 1500);
  EXPECT_EQ(Slot(set, 1, 16), 100);
}

struct BrokenCase {
  const char* name;
  std::function<void(Json&)> breaks;
  std::vector<std::string> errors;
};

TEST(JsonFormTest, NamesTheMissionAndFieldOfEveryError) {
  const BrokenCase cases[] = {
      {"root of the wrong type", [](Json& j) { j = Json::array(); },
       {"the campaign: expected an object, got array"}},
      {"unknown and missing keys at the top",
       [](Json& j) {
         j.erase("Congrats");
         j["Congrat"] = 1;
       },
       {"the campaign: unknown key \"Congrat\"", "the campaign: the key \"Congrats\" is missing"}},
      {"another format", [](Json& j) { j["Format"] = "quibstrike challenge 2"; },
       {"Format: \"quibstrike challenge 2\" is not \"quibstrike challenge 1\""}},
      {"a mission too few", [](Json& j) { j["Missions"].erase(24); },
       {"Missions: 24 missions, a campaign has 25"}},
      {"missions out of order", [](Json& j) { j["Missions"][1]["Mission"] = 3; },
       {"mission 2, Mission: 3 where mission 2 stands (the missions come in order)"}},
      {"a misspelt field",
       [](Json& j) {
         auto& m = j["Missions"][4];
         m["Pasword"] = m["Password"];
         m.erase("Password");
       },
       {"mission 5: unknown key \"Pasword\"", "mission 5: the key \"Password\" is missing"}},
      {"a password one character too long",
       [](Json& j) { j["Missions"][2]["Password"] = std::string("QUIBS 033") + '\0'; },
       {"mission 3, Password: 10 characters, the field holds 9"}},
      {"a password without its terminator",
       [](Json& j) { j["Missions"][2]["Password"] = "QUIBS 03"; },
       {"mission 3, Password: 8 characters, the field holds 9"}},
      {"a character that is no byte",
       [](Json& j) { j["Missions"][2]["Password"] = std::string("QUIBS 0\xE2\x82\xAC") + '\0'; },
       {"mission 3, Password: character U+20AC at position 8 stands for no byte "
        "(only U+0000 to U+00FF do)"}},
      {"a team name given as a number", [](Json& j) { j["Missions"][0]["TeamName"] = 7; },
       {"mission 1, TeamName: expected a text, got number"}},
      {"a sample bank of 9 characters",
       [](Json& j) { j["Missions"][0]["SampleBank"] = "ENGLISH  "; },
       {"mission 1, SampleBank: 9 characters, the field holds 8"}},
      {"eight mission lines", [](Json& j) { j["Missions"][6]["Lines"].erase(8); },
       {"mission 7, Lines: 8 lines, there are 9"}},
      {"a mission line of null", [](Json& j) { j["Missions"][24]["Lines"][8] = nullptr; },
       {"mission 25, Lines 9: expected a text, got null"}},
      {"lines given as one text", [](Json& j) { j["Missions"][0]["Lines"] = "MISSION 1"; },
       {"mission 1, Lines: expected an array of 9 texts, got string"}},
      {"a slot missing", [](Json& j) { j["Missions"][0]["Slots"].erase("42"); },
       {"mission 1, Slots: slot 42 is missing"}},
      {"a slot with a leading zero",
       [](Json& j) {
         auto& slots = j["Missions"][0]["Slots"];
         slots["042"] = slots["42"];
         slots.erase("42");
       },
       {"mission 1, Slots: unknown slot \"042\" (slots are \"1\" to \"49\")",
        "mission 1, Slots: slot 42 is missing"}},
      {"slot 50", [](Json& j) { j["Missions"][0]["Slots"]["50"] = 0; },
       {"mission 1, Slots: unknown slot \"50\" (slots are \"1\" to \"49\")"}},
      {"a fraction", [](Json& j) { j["Missions"][0]["Slots"]["49"] = 7.5; },
       {"mission 1, Slots 49: 7.5 is not a whole number"}},
      {"a whole number beyond 64 bits", [](Json& j) { j["Missions"][0]["Slots"]["49"] = 1e20; },
       {"mission 1, Slots 49: 1e+20 is outside -2147483648..2147483647"}},
      {"the mission number as a text", [](Json& j) { j["Missions"][0]["Mission"] = "1"; },
       {"mission 1, Mission: expected a number, got string"}},
      {"a slot as a text", [](Json& j) { j["Missions"][0]["Slots"]["12"] = "70"; },
       {"mission 1, Slots 12: expected a number, got string"}},
      {"one past the largest slot value",
       [](Json& j) { j["Missions"][0]["Slots"]["49"] = 2147483648u; },
       {"mission 1, Slots 49: 2147483648 is outside -2147483648..2147483647"}},
      {"one below the smallest slot value",
       [](Json& j) { j["Missions"][0]["Slots"]["49"] = -2147483649LL; },
       {"mission 1, Slots 49: -2147483649 is outside -2147483648..2147483647"}},
      {"slots as an array", [](Json& j) { j["Missions"][0]["Slots"] = Json::array(); },
       {"mission 1, Slots: expected an object of 49 slots, got array"}},
      {"a congratulations line too short",
       [](Json& j) { j["Congrats"][3] = std::string(31, ' ') + '\0'; },
       {"Congrats 4: 32 characters, the field holds 33"}},
      {"nine congratulations lines", [](Json& j) { j["Congrats"].erase(9); },
       {"Congrats: 9 lines, there are 10"}},
      {"errors in two missions, all reported",
       [](Json& j) {
         j["Missions"][3]["Captain"] = "";
         j["Missions"][19]["Slots"]["1"] = true;
       },
       {"mission 4, Captain: 0 characters, the field holds 18",
        "mission 20, Slots 1: expected a number, got boolean"}},
  };
  const Json good = Json::parse(CampaignToJson(DefaultSet()));
  for (const BrokenCase& c : cases) {
    Json json = good;
    c.breaks(json);
    ChallengeSet set;
    EXPECT_EQ(CampaignFromJson(json.dump(2), &set), c.errors) << c.name;
  }
}

TEST(JsonFormTest, AKeyGivenTwiceIsAnError) {
  // As a merge might leave it: the first of the two values would be dropped without a word.
  std::string json = CampaignToJson(DefaultSet());
  const auto replace = [&json](const std::string& from, const std::string& to) {
    json.replace(json.find(from), from.size(), to);
  };
  replace("\"Format\": ", "\"Format\": \"x\", \"Format\": ");
  replace("\"Password\": \"QUIBS 02",
          "\"Password\": \"QUIBS 99\\u0000\", \"Password\": \"QUIBS 02");
  replace("\"49\": 6750", "\"49\": 6750, \"49\": 0");
  ChallengeSet set;
  EXPECT_EQ(CampaignFromJson(json, &set),
            (std::vector<std::string>{"the campaign: the key \"Format\" is given twice",
                                      "mission 2: the key \"Password\" is given twice",
                                      "mission 25, Slots: the key \"49\" is given twice"}));
}

TEST(JsonFormTest, MangledTextGivesErrorsNeverACrash) {
  // A character of JSON's own syntax put anywhere, or the text cut short: the reader must name
  // a problem or read a whole campaign, and never throw or read out of bounds.
  const std::string good = CampaignToJson(RandomSet(21));
  const std::string syntax = "\"{}[],:0-9e.\\u tfn";
  std::mt19937 random(22);
  for (int i = 0; i < 300; ++i) {
    std::string text = good;
    if (i % 3 == 0) {
      text.resize(random() % text.size());
    } else {
      text[random() % text.size()] = syntax[random() % syntax.size()];
    }
    ChallengeSet set;
    std::vector<std::string> errors;
    EXPECT_NO_THROW(errors = CampaignFromJson(text, &set)) << i;
    if (i % 3 == 0) {
      EXPECT_FALSE(errors.empty()) << "cut at " << text.size();
    }
  }
}

TEST(JsonFormTest, TextThatIsNoJsonIsReportedWithItsPlace) {
  struct {
    const char* text;
    const char* starts;
  } cases[] = {
      {"", "not JSON: parse error at line 1, column 1:"},
      {"{\n  \"Format\": \"quibstrike challenge 1\",\n  \"Missions\": [,]\n}",
       "not JSON: parse error at line 3, column 16:"},
      {"{\"Format\": \"\xFF\"}", "not JSON: parse error at line 1, column 13:"},  // no UTF-8
      {"{\"Format\": 1e400}", "not JSON: number overflow parsing '1e400'"},
  };
  for (const auto& c : cases) {
    ChallengeSet set;
    const std::vector<std::string> errors = CampaignFromJson(c.text, &set);
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].rfind(c.starts, 0), 0u) << errors[0];
  }
}

}  // namespace
}  // namespace quib
