// The campaign's JSON form: every byte of a challenge file as readable, diffable text (the
// schema is described in docs/campaign-json.md), and its strict reading back.
//
//   {"Format": "quibstrike challenge 1",
//    "Missions": [{"Mission": 1, "Lines": [9 texts], "Landscape": text, "Password": text,
//                  "SampleBank": text, "TeamName": text, "Captain": text, "Member2": text,
//                  "Member3": text, "Member4": text, "Slots": {"1": int, ..., "49": int}},
//                 ... 25 missions],
//    "Congrats": [10 texts]}
//
// A text holds a field's every byte, terminator included, as many characters as the field has
// bytes: byte b is the character U+00bb (so printable ASCII stands as itself, and a NUL is
// written \u0000).
#ifndef QUIB_TOOLBOX_JSON_FORM_H_
#define QUIB_TOOLBOX_JSON_FORM_H_

#include <string>
#include <string_view>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

inline constexpr char kJsonFormat[] = "quibstrike challenge 1";

// The JSON form of set, indented by two spaces, only ASCII characters, ending in a newline.
std::string CampaignToJson(const ChallengeSet& set);

// Reads a JSON form into *set. Returns one line per error, each naming the mission and field
// ("mission 3, Password: 10 characters, the field holds 9"); *set is complete only when none.
std::vector<std::string> CampaignFromJson(std::string_view text, ChallengeSet* set);

}  // namespace quib

#endif  // QUIB_TOOLBOX_JSON_FORM_H_
