// The campaign's JSON form, readable and editable text for every byte of a challenge file (the
// forms are described in docs/campaign-json.md), and its strict reading back.
//
// Three forms, told apart by "Format". The one export writes ("quibstrike challenge 3"):
//   {"Format": "quibstrike challenge 3",
//    "Missions": [{"Mission": 1, "Lines": [9 texts], "Landscape": text, "Password": text,
//                  "SampleBank": text, "TeamName": text, "Captain": text, "Member2": text,
//                  "Member3": text, "Member4": text,
//                  "Options": {"Points": 750, ..., "Move Time": "INFINITE", ...},
//                  "Weapons": {"Bazooka": 5, ...},
//                  "Slots": {"1": 1, ..., "42": 5}},   the slots no screen shows
//                 ... 25 missions],
//    "Congrats": [10 texts]}
// A text is the field's characters without the padding spaces at its end and without its NUL
// terminator; reading pads it with spaces and puts the NUL back. A field that would not come
// back so (a terminator that is not NUL) is written whole as {"Bytes": every byte}. Options
// and weapons are keyed by the editor's labels (field_names.h), a value by the screen's word
// for it where it has one ("GOOD", "INFINITE", "On"), by its number otherwise.
//
// The earlier forms are still read, exactly as before: "quibstrike challenge 2" has the keys
// above; "quibstrike challenge 1" has every text whole, terminator included, and all 49 slots
// by number under "Slots".
//
// In a text of this form each byte is the character the screens draw for it (code page 437,
// BytesAsScreenText: printable ASCII stands as itself, 0x99 is Ö, 0xB0 is ░), in UTF-8; a NUL
// is written \u0000 and 0xFF (a blank) \u00a0. In the earlier forms byte b is the character
// U+00bb.
#ifndef QUIB_TOOLBOX_JSON_FORM_H_
#define QUIB_TOOLBOX_JSON_FORM_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

inline constexpr char kJsonFormat[] = "quibstrike challenge 3";
inline constexpr char kJsonLatin1Format[] = "quibstrike challenge 2";
inline constexpr char kJsonFullFormat[] = "quibstrike challenge 1";

// Reading stops at arrays and objects nested deeper than this (a campaign needs 5).
inline constexpr int kMaxJsonDepth = 16;
// At most this many error lines are kept; one more line then says how many were left out.
inline constexpr std::size_t kMaxJsonErrors = 50;

// The JSON form of set, indented by two spaces, in UTF-8, ending in a newline.
std::string CampaignToJson(const ChallengeSet& set);

// Reads a JSON form (either) into *set. Returns one line per error, each naming the mission and
// field ("mission 3, Password: 9 characters, longer than the field's 8"), never quoting more
// than a short excerpt of the input; *set is complete only when there is none.
std::vector<std::string> CampaignFromJson(std::string_view text, ChallengeSet* set);

}  // namespace quib

#endif  // QUIB_TOOLBOX_JSON_FORM_H_
