/*
 * Pins the exact text that writing a campaign as JSON gives and the exact error lines that reading
 * it back gives. Campaigns are built from seeded random bytes or the built-in default set,
 * exported, and either read straight back or first damaged in one known place. Most damage is done
 * on a parsed JSON tree that is dumped to text again; damage such a tree cannot hold, such as a
 * repeated key or a cut document, is done on the text itself. Two helpers write the earlier forms
 * independently of the reader, so that reading them is checked against a second description of the
 * layout.
 */
#include "toolbox/json_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "challenge/challenge_set.h"
#include "challenge/default_set.h"

namespace quib {
namespace {

using Json = nlohmann::ordered_json;
using Errors = std::vector<std::string>;

// The seed alone decides the content, because the standard fixes the generator's sequence, so a
// failure named by its seed can be repeated. The cast keeps the low 8 bits of each 32-bit draw.
ChallengeSet RandomSet(unsigned seed) {
  std::mt19937 random(seed);
  ChallengeSet set;
  for (auto& b : set.bytes) b = static_cast<std::uint8_t>(random());
  return set;
}

// The filler works in place on a set the caller owns. Many expectations below rest on its values,
// such as the password "QUIBS 02" in mission 2 and 6750 points in mission 25, so a change to the
// defaults has to be followed here.
ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

// Bytes as characters of the same codes, in UTF-8.
std::string Utf8(ConstBytes bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      // Codes 0x80 to 0xFF take two bytes in UTF-8: the top two bits go into the lead byte, the
      // low six into the second. For 0xE9, b >> 6 is 3 and b & 0x3F is 0x29, giving 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

// The older form, written out here from the layout: every text whole, all 49 slots by number.
Json FullForm(const ChallengeSet& set) {
  // Built from the set's accessors and not through CampaignToJson, so a mistake in the exporter
  // cannot hide the same mistake in the reader. Accessors count missions, lines and slots from 1,
  // while JSON arrays count from 0.
  Json missions = Json::array();
  for (int m = 1; m <= kMissions; ++m) {
    Json mission;
    mission["Mission"] = m;
    mission["Lines"] = Json::array();
    for (int n = 1; n <= 9; ++n) mission["Lines"].push_back(Utf8(MissionLine(set, m, n)));
    mission["Landscape"] = Utf8(Landscape(set, m));
    mission["Password"] = Utf8(Password(set, m));
    // The index into this array is cast to TeamField below, so the names must stand in the order
    // of the enumerators; swapping two here would write one field's bytes under another's key.
    const char* team[] = {"SampleBank", "TeamName", "Captain", "Member2", "Member3", "Member4"};
    for (int f = 0; f < 6; ++f) {
      mission[team[f]] = Utf8(TeamFieldBytes(set, m, static_cast<TeamField>(f)));
    }
    // The first assignment turns the still null "Slots" value into an object; the keys are plain
    // decimal text without leading zeros, the one spelling the reader takes.
    for (int k = 1; k <= kSlots; ++k) mission["Slots"][std::to_string(k)] = Slot(set, m, k);
    missions.push_back(mission);
  }
  Json root;
  root["Format"] = "quibstrike challenge 1";
  root["Missions"] = missions;
  root["Congrats"] = Json::array();
  for (int n = 1; n <= 10; ++n) root["Congrats"].push_back(Utf8(CongratsLine(set, n)));
  return root;
}

// Gives a tree that the tests can alter at one point and dump again. Parsing throws if the
// exporter ever writes something that is not JSON, which fails the calling test at once.
Json Exported(const ChallengeSet& set) { return Json::parse(CampaignToJson(set)); }

TEST(JsonFormTest, ExportThenImportIsTheIdentity) {
  // Random bytes put NULs, control codes, bytes above 0x7F, quotes and backslashes everywhere,
  // terminators that are not NUL, and values across the whole 32-bit range into every slot.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const ChallengeSet set = RandomSet(seed);
    ChallengeSet back;
    // A fill that is not zero makes a byte the reader skips differ from the source almost
    // everywhere, where a zeroed set could hide a skipped NUL.
    back.bytes.fill(0xAA);
    EXPECT_EQ(CampaignFromJson(CampaignToJson(set), &back), Errors{});
    EXPECT_EQ(back, set) << "seed " << seed;
  }
  ChallengeSet edges = DefaultSet();  // the words' values, and numbers next to them
  // 70 + 65536 is 65606, whose low 16 bits are 70, and the low 16 bits of 0xFFFF read as a signed
  // number are -1. If the exporter chose the word by those low bits, the reader would give back 70
  // and -1 and the upper halves would be lost.
  SetSlot(edges, 1, 12, 70 + 65536);   // shown as INFINITE, yet not 70
  SetSlot(edges, 1, 31, 0xFFFF);       // shown as On, yet not -1
  // The two ends of the slot range must pass the reader's range check, in the first slot of one
  // mission and the last slot of another.
  SetSlot(edges, 2, 1, INT32_MIN);
  SetSlot(edges, 25, 49, INT32_MAX);
  Password(edges, 3)[8] = 'X';         // a terminator that is not NUL
  Password(edges, 4)[0] = ' ';         // leading and inner blanks
  // A line has 30 characters and then its terminator, so index 29 is the last character. This NUL
  // has to survive as text and must not be taken for the end of the field.
  MissionLine(edges, 5, 3)[29] = 0;    // a NUL before the terminator
  ChallengeSet back;
  EXPECT_EQ(CampaignFromJson(CampaignToJson(edges), &back), Errors{});
  EXPECT_EQ(back, edges);
}

TEST(JsonFormTest, ExportWritesTextsUnpaddedAndValuesByTheScreensWords) {
  ChallengeSet set = DefaultSet();
  // Nine bytes fill the field exactly: eight characters and the terminator. They cover a backslash
  // and a quote that JSON must escape, a control code, DEL, a byte above 0x7F and two padding
  // spaces that must vanish.
  const std::uint8_t password[] = {'A', '\\', '"', 0x01, 0x7F, 0xE9, ' ', ' ', 0x00};
  std::copy(std::begin(password), std::end(password), Password(set, 1).begin());
  // Overwriting the terminator at index 8 makes the short form unable to give the field back, so
  // the export must fall back to all nine bytes, "QUIBS 02X", under "Bytes".
  Password(set, 2)[8] = 'X';
  SetSlot(set, 1, 18, 2);           // CPU Controller POOR
  SetSlot(set, 1, 19, 2);           // Airstrike Delay 2: its text is its digits
  SetSlot(set, 1, 29, 4);           // Mine Delay RANDOM
  SetSlot(set, 1, 12, 70 + 65536);  // not exactly INFINITE's value
  SetSlot(set, 1, 31, -1);          // Bazooka On
  SetSlot(set, 1, 35, 0);           // Homing Missile Off
  const Json json = Exported(set);
  EXPECT_EQ(json["Format"], "quibstrike challenge 3");
  const Json& m1 = json["Missions"][0];
  EXPECT_EQ(m1["Lines"][0], "MISSION 1...");
  EXPECT_EQ(m1["Lines"][8], "");
  EXPECT_EQ(m1["Landscape"], "");
  // As the screens draw them: 0x01 is U+263A, 0x7F U+2302, 0xE9 U+0398.
  EXPECT_EQ(m1["Password"], "A\\\"\xE2\x98\xBA\xE2\x8C\x82\xCE\x98");
  EXPECT_EQ(m1["SampleBank"], "ENGLISH");
  EXPECT_EQ(m1["TeamName"], "TEAMNAME");
  EXPECT_EQ(m1["Options"]["Points"], 750);
  EXPECT_EQ(m1["Options"]["CPU Controller"], "POOR");
  EXPECT_EQ(m1["Options"]["Airstrike Delay"], 2);
  EXPECT_EQ(m1["Options"]["Homing Missile Delay"], "OFF");
  EXPECT_EQ(m1["Options"]["Quib Select"], "OFF");
  EXPECT_EQ(m1["Options"]["Mine Delay"], "RANDOM");
  // 70 + 65536 again: a word is written only where the slot holds exactly the word's value,
  // otherwise the number. The untouched mission 2 shows the same option as "INFINITE".
  EXPECT_EQ(m1["Options"]["Move Time"], 65606);
  EXPECT_EQ(m1["Options"]["Unknown [0,1,2] B"], 0);
  EXPECT_EQ(m1["Weapons"]["Bazooka"], "On");
  EXPECT_EQ(m1["Weapons"]["Homing Missile"], "Off");
  EXPECT_EQ(m1["Weapons"]["Sheep"], 5);
  EXPECT_EQ(json["Missions"][1]["Password"], Json::parse(R"({"Bytes": "QUIBS 02X"})"));
  EXPECT_EQ(json["Missions"][1]["Options"]["Move Time"], "INFINITE");
  // The slots no screen shows, by number, and only those.
  Json hidden = Json::object();
  // These 14 of the 49 slots have no label, so their number is their only key. Since whole objects
  // are compared, a labelled slot that also appeared here would fail the test as surely as a
  // missing one.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 25, 30, 42}) {
    hidden[std::to_string(k)] = Slot(set, 1, k);
  }
  EXPECT_EQ(m1["Slots"], hidden);
  EXPECT_EQ(json["Congrats"][0], " C O N G R A T U L A T I O N S");
  // Thirteen keys: the mission number, the lines, landscape, password, six team fields, and the
  // three objects of values. The count catches an added key that no check above would look for.
  EXPECT_EQ(m1.size(), 13u);
  const std::string text = CampaignToJson(set);
  EXPECT_NE(text.find("\"Password\": \"A\\\\\\\"\xE2\x98\xBA\xE2\x8C\x82\xCE\x98\","),
            std::string::npos);
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    // A length of 0 has to end the test here and not merely be noted, because the position would
    // then never advance and the loop would not finish.
    const std::size_t length = DecodeUtf8(text, at, &code);
    ASSERT_NE(length, 0u) << "UTF-8 throughout, at " << at;
    at += length;
  }
}

// The form before this one ("quibstrike challenge 2"), written out here: its keys are this
// form's, its texts one character per byte (byte b is U+00bb), padding and NUL left off where
// they give the field back, else the field whole under "Bytes".
Json Latin1Form(const ChallengeSet& set) {
  // Starts from the current export because options, weapons and slots are the same in both forms;
  // the format name and every text are then overwritten. A change to the current form's keys
  // therefore needs this helper changed too.
  Json json = Exported(set);
  json["Format"] = "quibstrike challenge 2";
  const auto text = [](ConstBytes bytes, bool terminated) -> Json {
    // Only terminated fields can need the whole form. Team fields are passed with false: they have
    // no terminator, all 18 bytes are text, and their last byte must not be cut off as one.
    if (terminated && bytes.back() != 0) return Json{{"Bytes", Utf8(bytes)}};
    // The terminator goes first, since the padding stands before it; trimming the other way round
    // would stop at the NUL and remove nothing. A field of blanks alone becomes the empty text,
    // which the reader pads out again.
    ConstBytes shown = terminated ? bytes.first(bytes.size() - 1) : bytes;
    while (!shown.empty() && shown.back() == ' ') shown = shown.first(shown.size() - 1);
    return Utf8(shown);
  };
  for (int m = 1; m <= kMissions; ++m) {
    Json& mission = json["Missions"][m - 1];
    for (int n = 1; n <= 9; ++n) mission["Lines"][n - 1] = text(MissionLine(set, m, n), true);
    mission["Landscape"] = text(Landscape(set, m), true);
    mission["Password"] = text(Password(set, m), true);
    const char* team[] = {"SampleBank", "TeamName", "Captain", "Member2", "Member3", "Member4"};
    for (int f = 0; f < 6; ++f) {
      mission[team[f]] = text(TeamFieldBytes(set, m, static_cast<TeamField>(f)), false);
    }
  }
  for (int n = 1; n <= 10; ++n) json["Congrats"][n - 1] = text(CongratsLine(set, n), true);
  return json;
}

TEST(JsonFormTest, TextsAreTheScreensCharactersAndTheEarlierFormsReadAsBefore) {
  // "GRÖSSE": the screens and the game show byte 0x99 as Ö; Latin-1's 0xD6 would be ╓.
  const struct {
    const char* format;
    // A std::string, not a char pointer, since one case begins with a NUL and would otherwise
    // arrive empty.
    std::string password;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"quibstrike challenge 3", "GR\xC3\x96SSE", {'G', 'R', 0x99, 'S', 'S', 'E'}},
      {"quibstrike challenge 3", "\xE2\x95\x93\xE2\x96\x91", {0xD6, 0xB0}},  // ╓░
      {"quibstrike challenge 3", "\xE2\x98\xBA\\", {0x01, '\\'}},          // ☺ and a backslash
      {"quibstrike challenge 3", std::string("\0\n\x7F", 3), {0x00, 0x0A, 0x7F}},  // escapes
      {"quibstrike challenge 3", "a\xC2\xA0", {'a', 0xFF}},                    // the blank 0xFF
      {"quibstrike challenge 2", "GR\xC3\x96SSE", {'G', 'R', 0xD6, 'S', 'S', 'E'}},
      {"quibstrike challenge 2", "\xC3\xA9\x01", {0xE9, 0x01}},
  };
  for (const auto& c : cases) {
    Json json = Exported(DefaultSet());
    // The same document is relabelled, so the format name alone decides how a character becomes a
    // byte: Ö is read as 0x99 in the current form and as 0xD6 in the one before.
    json["Format"] = c.format;
    json["Missions"][2]["Password"] = c.password;
    ChallengeSet set;
    ASSERT_EQ(CampaignFromJson(json.dump(), &set), Errors{}) << c.format << " " << c.password;
    std::vector<std::uint8_t> expected = c.bytes;
    // Rebuilds the field as reading should leave it: the bytes given, spaces up to 8, then the
    // terminator. For {0xD6, 0xB0} that is the two bytes, six spaces and a NUL, nine bytes in all.
    expected.resize(8, ' ');
    expected.push_back(0);
    const ConstBytes password = Password(set, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(password.begin(), password.end()), expected)
        << c.format << " " << c.password;
  }
  // What export writes of them: each glyph itself, the blanks 0x00 and 0xFF as escapes.
  ChallengeSet set = DefaultSet();
  const std::uint8_t password[] = {'G', 'R', 0x99, 0xB0, 0x00, 0xFF, 0x01, ' ', 0x00};
  std::copy(std::begin(password), std::end(password), Password(set, 3).begin());
  EXPECT_NE(CampaignToJson(set).find("\"Password\": \"GR\xC3\x96\xE2\x96\x91\\u0000\\u00a0"
                                     "\xE2\x98\xBA\","),
            std::string::npos);

  // A whole campaign in the form before: byte for byte as it was read then.
  for (const ChallengeSet& whole : {DefaultSet(), RandomSet(41), RandomSet(42)}) {
    // The two random sets bring in fields whose terminator is not NUL and bytes above 0x7F, so
    // both the whole and the shortened way of writing a text are read back here.
    ChallengeSet back;
    EXPECT_EQ(CampaignFromJson(Latin1Form(whole).dump(2), &back), Errors{});
    EXPECT_EQ(back, whole);
  }
  // A character above U+00FF is a byte of no earlier form.
  Json json = Exported(DefaultSet());
  // The same character is good in the current form, where it is byte 0xB0; under this label its
  // code U+2591 is out of range. The position in the message counts characters from 1.
  json["Format"] = "quibstrike challenge 2";
  json["Missions"][0]["Password"] = "\xE2\x96\x91";
  ChallengeSet back;
  EXPECT_EQ(CampaignFromJson(json.dump(), &back),
            Errors{"mission 1, Password: character U+2591 at position 1 stands for no byte (only "
                   "U+0000 to U+00FF do)"});
}

// A file saved as UTF-16 is said to be one, not reported as a NUL byte at some column.
TEST(JsonFormTest, AFileInUtf16IsSaidToBeOne) {
  const std::string document = CampaignToJson(DefaultSet());
  const auto utf16 = [&](bool big_endian, bool mark) {
    std::string out;
    const auto unit = [&](char16_t u) {
      const char high = static_cast<char>(u >> 8);
      const char low = static_cast<char>(u & 0xFF);
      // Puts one 16-bit unit out in the chosen byte order: '{' becomes 7B 00 little-endian and 00
      // 7B big-endian, and the mark 0xFEFF becomes FF FE or FE FF. Without a mark, the place of
      // the zero bytes is what tells the two orders apart.
      out += big_endian ? std::string{high, low} : std::string{low, high};
    };
    if (mark) unit(0xFEFF);
    // A cut document is enough, and shows that the encoding is reported ahead of any complaint
    // about the missing end. The cast to unsigned char keeps a byte above 0x7F from being
    // sign-extended into 0xFFxx.
    for (char c : document.substr(0, 200)) unit(static_cast<unsigned char>(c));
    return out;
  };
  const struct {
    bool big_endian;
    bool mark;
    const char* error;
  } cases[] = {
      {false, true, "not JSON in UTF-8: the text is UTF-16 (little-endian, with a byte order mark); "
                    "save it as UTF-8"},
      {true, true, "not JSON in UTF-8: the text is UTF-16 (big-endian, with a byte order mark); "
                   "save it as UTF-8"},
      {false, false, "not JSON in UTF-8: the text is UTF-16 (little-endian); save it as UTF-8"},
      {true, false, "not JSON in UTF-8: the text is UTF-16 (big-endian); save it as UTF-8"},
  };
  for (const auto& c : cases) {
    ChallengeSet set;
    EXPECT_EQ(CampaignFromJson(utf16(c.big_endian, c.mark), &set), Errors{c.error});
  }
}

TEST(JsonFormTest, ReadsTheOlderFormWithEveryTextWhole) {
  for (const ChallengeSet& set : {DefaultSet(), RandomSet(31)}) {
    ChallengeSet back;
    EXPECT_EQ(CampaignFromJson(FullForm(set).dump(2), &back), Errors{});
    EXPECT_EQ(back, set);
  }
  Json json = FullForm(DefaultSet());
  // Eight characters would be a full password in the later forms; here the terminator belongs to
  // the text, so the reader asks for nine and supplies nothing itself.
  json["Missions"][2]["Password"] = "QUIBS 03";  // whole texts are never padded there
  ChallengeSet back;
  EXPECT_EQ(CampaignFromJson(json.dump(), &back),
            Errors{"mission 3, Password: 8 characters, the field holds 9"});
}

TEST(JsonFormTest, PadsAShortTextWithSpacesAndPutsItsTerminatorBack) {
  Json json = Exported(DefaultSet());
  Json& m = json["Missions"][6];
  m["Lines"][2] = "ATTACK";
  m["Password"] = "AB";
  // Exactly eight characters, so there is nothing to pad and only the terminator is added.
  m["Landscape"] = "12345678";
  m["TeamName"] = "X";
  m["Captain"] = "CPU QUIB 1        ";  // its own padding is as good
  // Exactly 18 characters, the full width of a team field. The whole form is accepted for a field
  // without a terminator too, although the exporter has no need to write it there.
  m["Member2"] = Json::parse(R"({"Bytes": "WHOLE AS GIVEN   !"})");
  json["Congrats"][9] = "END";
  ChallengeSet set;
  ASSERT_EQ(CampaignFromJson(json.dump(), &set), Errors{});
  const auto text = [](ConstBytes bytes) { return std::string(bytes.begin(), bytes.end()); };
  // The widths as the layout has them: 6 + 24 characters and a NUL for a mission line, 3 + 29 and
  // a NUL for a congratulations line, and 1 + 17 with no NUL for a team field.
  EXPECT_EQ(text(MissionLine(set, 7, 3)), "ATTACK" + std::string(24, ' ') + '\0');
  EXPECT_EQ(text(Password(set, 7)), std::string("AB      ") + '\0');
  EXPECT_EQ(text(Landscape(set, 7)), std::string("12345678") + '\0');
  EXPECT_EQ(text(TeamFieldBytes(set, 7, TeamField::TeamName)), "X" + std::string(17, ' '));
  EXPECT_EQ(text(TeamFieldBytes(set, 7, TeamField::Captain)), "CPU QUIB 1        ");
  EXPECT_EQ(text(TeamFieldBytes(set, 7, TeamField::Member2)), "WHOLE AS GIVEN   !");
  EXPECT_EQ(text(CongratsLine(set, 10)), "END" + std::string(29, ' ') + '\0');
}

TEST(JsonFormTest, TakesAValueAsANumberOrAsTheScreensWordInAnyCase) {
  Json json = Exported(DefaultSet());
  Json& options = json["Missions"][0]["Options"];
  options["Move Time"] = "infinite";
  options["CPU Controller"] = 1;
  options["Quib Select"] = "On";
  // Dumped as 1500.0, a floating-point number to the parser; it is accepted because its value is
  // whole, where 7.5 is refused in the error cases below.
  options["Points"] = 1500.0;
  options["Mine Delay"] = "random";
  json["Missions"][0]["Weapons"]["Sheep"] = "ON";
  json["Missions"][0]["Weapons"]["Drill"] = -7;  // outside the editor's range, kept as given
  std::string text = json.dump();
  // The exponent has to be put in as text, since dumping a number would never spell 100 this way.
  // The search relies on dump() without indentation, which leaves no space after the colon; the 18
  // characters replaced are the key, the colon and 100, in mission 1 as the first match.
  text.replace(text.find("\"Human Energy\":100"), 18, "\"Human Energy\":1e2");
  ChallengeSet set;
  ASSERT_EQ(CampaignFromJson(text, &set), Errors{});
  EXPECT_EQ(Slot(set, 1, 12), 70);
  EXPECT_EQ(Slot(set, 1, 18), 1);
  // The same word stands for different values on different screens: "On" is 1 for this option but
  // -1 for the weapon in slot 38, so a word must be looked up by its field.
  EXPECT_EQ(Slot(set, 1, 24), 1);
  EXPECT_EQ(Slot(set, 1, 49), 1500);
  EXPECT_EQ(Slot(set, 1, 29), 4);
  EXPECT_EQ(Slot(set, 1, 17), 100);
  EXPECT_EQ(Slot(set, 1, 38), -1);
  EXPECT_EQ(Slot(set, 1, 41), -7);
}

// One kind of damage and the full list of lines it must cause. The change receives the whole
// document and may even replace its root; the errors are compared in order, so an extra line fails
// as well as a missing one.
struct BrokenCase {
  const char* name;
  std::function<void(Json&)> breaks;
  Errors errors;
};

TEST(JsonFormTest, NamesTheMissionAndFieldOfEveryError) {
  const BrokenCase cases[] = {
      {"root of the wrong type", [](Json& j) { j = Json::array(); },
       {"the campaign: expected an object, got array"}},
      {"unknown and missing keys at the top, the rest still read",
       [](Json& j) {
         // Unknown keys are reported before missing ones, and both before the contents of the
         // missions. The wrong password still being found shows that a bad key does not stop the
         // reading.
         j.erase("Congrats");
         j["Congrat"] = 1;
         j["Missions"][0]["Password"] = 9;
       },
       {"the campaign: unknown key \"Congrat\"", "the campaign: the key \"Congrats\" is missing",
        "mission 1, Password: expected a text, got number"}},
      {"another format", [](Json& j) { j["Format"] = "quibstrike challenge 4"; },
       {"Format: \"quibstrike challenge 4\" is not \"quibstrike challenge 3\" (nor the older "
        "\"quibstrike challenge 2\" or \"quibstrike challenge 1\")"}},
      {"a format that is no text", [](Json& j) { j["Format"] = Json::array({1, 2}); },
       {"Format: expected a text, got array"}},
      {"a mission too few", [](Json& j) { j["Missions"].erase(24); },
       {"Missions: 24 missions, a campaign has 25"}},
      {"missions out of order", [](Json& j) { j["Missions"][1]["Mission"] = 3; },
       {"mission 2, Mission: 3 where mission 2 stands (the missions come in order)"}},
      {"a misspelt field hides no other error of its mission",
       [](Json& j) {
         // Renaming a key costs two errors, one for the unknown name and one for the missing one.
         // The bad points value, a third, must still be found in the same mission.
         auto& m = j["Missions"][4];
         m["Pasword"] = m["Password"];
         m.erase("Password");
         m["Options"]["Points"] = "many";
       },
       {"mission 5: unknown key \"Pasword\"", "mission 5: the key \"Password\" is missing",
        "mission 5, Points: expected a number, got string"}},
      {"a password one character too long",
       [](Json& j) { j["Missions"][2]["Password"] = "QUIBS 033"; },
       {"mission 3, Password: 9 characters, longer than the field's 8"}},
      {"a mission line of 31 characters",
       [](Json& j) { j["Missions"][2]["Lines"][0] = std::string(31, 'M'); },
       {"mission 3, Lines 1: 31 characters, longer than the field's 30"}},
      {"a team name of 19 characters",
       [](Json& j) { j["Missions"][2]["Captain"] = std::string(19, 'C'); },
       {"mission 3, Captain: 19 characters, longer than the field's 18"}},
      {"a whole text of the wrong size",
       [](Json& j) { j["Missions"][2]["Password"] = Json::parse(R"({"Bytes": "QUIBS 03"})"); },
       {"mission 3, Password, Bytes: 8 characters, the field holds 9"}},
      {"a whole text with a stray key",
       [](Json& j) {
         j["Missions"][2]["Landscape"] = Json::parse(R"({"Bytes": "ABCDEFGH\u0000", "B": 1})");
       },
       {"mission 3, Landscape: unknown key \"B\""}},
      {"a character that is no byte",
       [](Json& j) { j["Missions"][2]["Password"] = "QUIBS 0\xE2\x82\xAC"; },
       {"mission 3, Password: character U+20AC at position 8 is drawn by no byte of code page "
        "437, the screens' characters"}},
      {"a team name given as a number", [](Json& j) { j["Missions"][0]["TeamName"] = 7; },
       {"mission 1, TeamName: expected a text, got number"}},
      {"eight mission lines", [](Json& j) { j["Missions"][6]["Lines"].erase(8); },
       {"mission 7, Lines: 8 lines, there are 9"}},
      {"a mission line of null", [](Json& j) { j["Missions"][24]["Lines"][8] = nullptr; },
       {"mission 25, Lines 9: expected a text, got null"}},
      {"lines given as one text", [](Json& j) { j["Missions"][0]["Lines"] = "MISSION 1"; },
       {"mission 1, Lines: expected an array of 9 texts, got string"}},
      {"an option missing, another unknown",
       [](Json& j) {
         auto& options = j["Missions"][0]["Options"];
         options.erase("Move Time");
         // Differs from the real label in the case of one letter. Labels must match exactly,
         // unlike the words for values, which are taken in any case.
         options["Move time"] = 60;
       },
       {"mission 1, Options: unknown key \"Move time\"",
        "mission 1, Options: the key \"Move Time\" is missing"}},
      {"a word that is no value of the option",
       [](Json& j) { j["Missions"][0]["Options"]["CPU Controller"] = "GREAT"; },
       {"mission 1, CPU Controller: \"GREAT\" is neither a number nor one of GOOD, OKAY, POOR"}},
      {"a weapon's word from another screen",
       [](Json& j) { j["Missions"][0]["Weapons"]["Sheep"] = "INFINITE"; },
       {"mission 1, Sheep: \"INFINITE\" is neither a number nor one of On, Off"}},
      {"digits in a text", [](Json& j) { j["Missions"][0]["Options"]["Points"] = "750"; },
       {"mission 1, Points: expected a number, got string"}},
      {"weapons as an array", [](Json& j) { j["Missions"][0]["Weapons"] = Json::array(); },
       {"mission 1, Weapons: expected an object of 16 values, got array"}},
      {"a hidden slot missing", [](Json& j) { j["Missions"][0]["Slots"].erase("42"); },
       {"mission 1, Slots: slot 42 is missing"}},
      {"a shown slot by number", [](Json& j) { j["Missions"][0]["Slots"]["49"] = 750; },
       {"mission 1, Slots: slot 49 is \"Points\" under Options, given by that name"}},
      {"a weapon's slot by number", [](Json& j) { j["Missions"][0]["Slots"]["38"] = 5; },
       {"mission 1, Slots: slot 38 is \"Sheep\" under Weapons, given by that name"}},
      {"a slot with a leading zero",
       [](Json& j) {
         // Slot keys are matched by spelling, not by numeric value: "042" is not slot 42, so the
         // slot counts as missing as well.
         auto& slots = j["Missions"][0]["Slots"];
         slots["042"] = slots["42"];
         slots.erase("42");
       },
       {"mission 1, Slots: unknown slot \"042\" (slots are \"1\" to \"49\")",
        "mission 1, Slots: slot 42 is missing"}},
      {"slot 50", [](Json& j) { j["Missions"][0]["Slots"]["50"] = 0; },
       {"mission 1, Slots: unknown slot \"50\" (slots are \"1\" to \"49\")"}},
      {"a fraction", [](Json& j) { j["Missions"][0]["Options"]["Points"] = 7.5; },
       {"mission 1, Points: 7.5 is not a whole number"}},
      {"a whole number beyond 64 bits", [](Json& j) { j["Missions"][0]["Slots"]["42"] = 1e20; },
       {"mission 1, Slots 42: 1e+20 is outside -2147483648..2147483647"}},
      {"the mission number as a text", [](Json& j) { j["Missions"][0]["Mission"] = "1"; },
       {"mission 1, Mission: expected a number, got string"}},
      {"one past the largest slot value",
       [](Json& j) { j["Missions"][0]["Options"]["Points"] = 2147483648u; },
       {"mission 1, Points: 2147483648 is outside -2147483648..2147483647"}},
      {"one below the smallest slot value",
       [](Json& j) { j["Missions"][0]["Slots"]["25"] = -2147483649LL; },
       {"mission 1, Slots 25: -2147483649 is outside -2147483648..2147483647"}},
      {"a congratulations line too long",
       [](Json& j) { j["Congrats"][3] = std::string(33, 'W'); },
       {"Congrats 4: 33 characters, longer than the field's 32"}},
      {"nine congratulations lines", [](Json& j) { j["Congrats"].erase(9); },
       {"Congrats: 9 lines, there are 10"}},
      {"errors in two missions, all reported",
       [](Json& j) {
         // Faults far apart in the document come out in one reading, in mission order.
         j["Missions"][3]["Captain"] = true;
         j["Missions"][19]["Slots"]["1"] = true;
       },
       {"mission 4, Captain: expected a text, got boolean",
        "mission 20, Slots 1: expected a number, got boolean"}},
  };
  const Json good = Exported(DefaultSet());
  for (const BrokenCase& c : cases) {
    // Each case damages its own copy, so one case's change cannot reach the next.
    Json json = good;
    c.breaks(json);
    ChallengeSet set;
    EXPECT_EQ(CampaignFromJson(json.dump(2), &set), c.errors) << c.name;
  }
}

TEST(JsonFormTest, ReportsAtMostALimitOfErrorsAndCountsTheRest) {
  Json json = Exported(DefaultSet());
  // Three wrong fields in each of 25 missions make 75 errors: 50 are kept and the closing line
  // counts the other 25, hence a list of 51. "Landscape" comes first although "Password" is set
  // first here, because the reader follows its own field order.
  for (int m = 0; m < kMissions; ++m) {
    json["Missions"][m]["Password"] = 1;
    json["Missions"][m]["Landscape"] = 2;
    json["Missions"][m]["Captain"] = 3;
  }
  ChallengeSet set;
  const Errors errors = CampaignFromJson(json.dump(), &set);
  ASSERT_EQ(errors.size(), kMaxJsonErrors + 1);
  EXPECT_EQ(errors[0], "mission 1, Landscape: expected a text, got number");
  EXPECT_EQ(errors.back(), "... and 25 more errors");
}

TEST(JsonFormTest, AKeyGivenTwiceIsAnError) {
  // As a merge might leave it: the first of the two values would be dropped without a word.
  std::string json = CampaignToJson(DefaultSet());
  const auto replace = [&json](const std::string& from, const std::string& to) {
    json.replace(json.find(from), from.size(), to);
  };
  // "x" as the format would normally be an error of its own; just the repeated key is expected,
  // because the proper format name follows as the second value.
  replace("\"Format\": ", "\"Format\": \"x\", \"Format\": ");
  replace("\"Password\": \"QUIBS 02\"", "\"Password\": \"QUIBS 99\", \"Password\": \"QUIBS 02\"");
  replace("\"Points\": 6750", "\"Points\": 6750, \"Points\": 0");
  ChallengeSet set;
  EXPECT_EQ(CampaignFromJson(json, &set),
            (Errors{"the campaign: the key \"Format\" is given twice",
                    "mission 2: the key \"Password\" is given twice",
                    "mission 25, Options: the key \"Points\" is given twice"}));
}

TEST(JsonFormTest, NestingPastTheLimitStopsTheReading) {
  // The outer object counts as one level, so depth - 1 arrays go inside it: depth 16 gives 15
  // brackets and is still read as a campaign with faults, depth 17 is refused outright.
  const auto nested = [](int depth) {  // the campaign's object, then arrays inside "Format"
    return "{\"Format\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  const Errors too_deep = {"not a campaign: arrays and objects nested deeper than 16 levels"};
  ChallengeSet set;
  const Errors at_limit = CampaignFromJson(nested(kMaxJsonDepth), &set);
  EXPECT_NE(at_limit, too_deep);
  EXPECT_EQ(at_limit.front(), "the campaign: the key \"Missions\" is missing");
  EXPECT_EQ(CampaignFromJson(nested(kMaxJsonDepth + 1), &set), too_deep);
  // Far deeper than any stack would take in a recursion, and never closed.
  EXPECT_EQ(CampaignFromJson(std::string(1000000, '['), &set), too_deep);
  // A second '{' where a key must stand is already a syntax error, so this input may end in
  // another message than the one for depth; what is pinned is that exactly one line comes back.
  EXPECT_EQ(CampaignFromJson("[" + std::string(500000, '{') , &set).size(), 1u);
}

TEST(JsonFormTest, TextAfterTheDocumentIsAnError) {
  const std::string good = CampaignToJson(DefaultSet());
  ChallengeSet set;
  // Whitespace after the closing brace is part of valid JSON and must stay accepted; the two
  // checks below differ from it only in what is appended.
  ASSERT_EQ(CampaignFromJson(good + "\n\t ", &set), Errors{});
  // The export ends in a newline, so anything appended begins at column 1 of the line after the
  // last one counted.
  const std::size_t lines = std::count(good.begin(), good.end(), '\n');
  EXPECT_EQ(CampaignFromJson(good + '\0' + "{}", &set),
            Errors{"not JSON: parse error at line " + std::to_string(lines + 1) +
                   ", column 1: a NUL byte, which JSON text never holds"});
  const Errors after = CampaignFromJson(good + "{}", &set);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].rfind("not JSON: parse error at line " + std::to_string(lines + 1) +
                               ", column 1: syntax error while parsing value - unexpected '{'; "
                               "expected end of input",
                           0),
            0u)
      << after[0];
}

TEST(JsonFormTest, AMessageQuotesOnlyAShortExcerptOfTheInput) {
  // A megabyte of one letter, used as a key, as a format name and inside a broken text, so that a
  // message quoting its input unbounded would be plainly too long.
  const std::string huge(1 << 20, 'k');
  Json json = Exported(DefaultSet());
  json["Missions"][0][huge] = 1;
  json["Format"] = std::string("quibstrike \x1B[2J") + huge;
  ChallengeSet set;
  Errors errors = CampaignFromJson(json.dump(), &set);
  // The unknown key in mission 1 is not mentioned: with an unknown format the reader does not go
  // on to the missions. Correcting the format below brings that error out.
  ASSERT_EQ(errors.size(), 1u);
  // 40 characters shown between the quotes, the escape taking four.
  EXPECT_EQ(errors[0], "Format: \"quibstrike \\x1B[2J" + std::string(22, 'k') +
                           "\"... is not \"quibstrike challenge 3\" (nor the older \"quibstrike "
                           "challenge 2\" or \"quibstrike challenge 1\")");
  json["Format"] = "quibstrike challenge 2";
  errors = CampaignFromJson(json.dump(), &set);
  EXPECT_EQ(errors, Errors{"mission 1: unknown key \"" + std::string(40, 'k') + "\"..."});
  // The parser's own message quotes the token it stopped at, here a megabyte long.
  errors = CampaignFromJson("{\"Format\": \"" + huge + "\x01\"}", &set);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_LT(errors[0].size(), 250u) << errors[0];
  EXPECT_EQ(errors[0].find('\x01'), std::string::npos);
  // A number of a million digits and an exponent far past the range of a double, so the overflow
  // message, which quotes the number, has to be shortened too.
  errors = CampaignFromJson("{\"Format\": 1" + std::string(1 << 20, '0') + "e400}", &set);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_LT(errors[0].size(), 250u);
}

TEST(JsonFormTest, MangledTextGivesErrorsNeverACrash) {
  // A character of JSON's own syntax put anywhere, or the text cut short: the reader must name
  // a problem or read a whole campaign, and never throw or read out of bounds.
  const std::string good = CampaignToJson(RandomSet(21));
  const std::string syntax = "\"{}[],:0-9e.\\u tfn";
  std::mt19937 random(22);
  for (int i = 0; i < 300; ++i) {
    std::string text = good;
    // Every third round, 100 of the 300, cuts the text; the remainder is below the size, so at
    // least one byte goes. The other 200 overwrite a single character.
    if (i % 3 == 0) {
      text.resize(random() % text.size());
    } else {
      text[random() % text.size()] = syntax[random() % syntax.size()];
    }
    ChallengeSet set;
    Errors errors;
    EXPECT_NO_THROW(errors = CampaignFromJson(text, &set)) << i;
    // Errors are demanded for cut texts alone. An overwritten character may fall inside a text or
    // a number and leave a different but complete campaign, which is rightly read without error.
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
      {"{\n  \"Format\": \"quibstrike challenge 2\",\n  \"Missions\": [,]\n}",
       "not JSON: parse error at line 3, column 16:"},
      {"{\"Format\": \"\xFF\"}", "not JSON: parse error at line 1, column 13:"},  // no UTF-8
      {"{\"Format\": 1e400}", "not JSON: number overflow parsing '1e400'"},
  };
  // Columns count from 1: in the second case two spaces, the quoted key, colon, space and bracket
  // take 15 places, so the stray comma is at 16. The overflow of 1e400 is a parser error of
  // another kind and is expected without a place.
  for (const auto& c : cases) {
    ChallengeSet set;
    const Errors errors = CampaignFromJson(c.text, &set);
    ASSERT_EQ(errors.size(), 1u) << c.text;
    // Compares the beginning only, as the rest of the line is the parser library's own wording.
    EXPECT_EQ(errors[0].rfind(c.starts, 0), 0u) << errors[0];
  }
}

// The parser's message quotes what it last read; a token of bytes each shown as \xNN stays a
// short line all the same: the quote is bounded by its shown length (a long run of fuzzing
// found this input, a "Format" of "quib" and 74 DEL bytes).
TEST(JsonFormTest, AParserMessageQuotingEscapedBytesStaysShort) {
  // DEL may stand unescaped in a JSON text, so the parser reads past all 74 of them. Shown as \x7F
  // they take 74 * 4 = 296 characters, so a limit on the bytes quoted would not keep the line
  // short, while one on the characters shown does.
  const std::string input =
      "{\"Format\": \"quib" + std::string(74, '\x7F') +
      "stB}tesWeapons 5, \"Ba\": 5, \"M1\": 1: \"X\"}], \"Congra?ts: \"[\" C \"\"]}";
  ChallengeSet set;
  const Errors errors = CampaignFromJson(input, &set);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("not JSON: ")) << errors[0];
  // 10 characters of prefix, at most 200 of message and 3 for the mark of a cut: 213 in all.
  EXPECT_LE(errors[0].size(), std::string("not JSON: ").size() + 200 + 3) << errors[0];
  EXPECT_NE(errors[0].find("\\x7F\\x7F"), std::string::npos) << errors[0];
  // The upper bound 0x7E leaves out DEL itself, so a raw byte slipping through unescaped would
  // fail here.
  for (char c : errors[0]) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << errors[0];
}

}  // namespace
}  // namespace quib
