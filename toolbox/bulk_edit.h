// quibchl set and copy on a campaign in memory: values given by name and checked as the editor
// would have them, and parts of one mission copied field by field onto others.
#ifndef QUIB_TOOLBOX_BULK_EDIT_H_
#define QUIB_TOOLBOX_BULK_EDIT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// A list of missions as a person writes it: numbers and ranges joined by commas ("2-25",
// "3,5,7", "1,4-6"). *missions gets them in increasing order, each once. False, with *error
// set, for anything else or a mission outside 1..25.
bool ParseMissionList(std::string_view text, std::vector<int>* missions, std::string* error);

// missions (increasing, each once, at least one) after "mission" or "missions", in the form
// ParseMissionList takes with runs shortened: "mission 3", "missions 1-25", "missions
// 1-3,5,7-25". The one form every line that lists missions uses.
std::string MissionsText(const std::vector<int>& missions);

// Applies each NAME=VALUE of words to each of missions (a congratulations line, which belongs
// to no mission, once). NAME is a text field, an option or a weapon as field_names.h names
// them, or "Slot N" for a slot no screen shows; VALUE is a text, or a number or the screen's
// word for the value.
//
// A text's characters are the bytes the JSON form stores for them (byte_text.h's
// ScreenTextAsBytes: the byte that draws each, a control character its code); a character no
// byte draws is an error. Unless force: a value must be one the editor can set (in range, on
// its steps), a slot no screen shows is not set, and a text is stored as the editor stores
// typing: small letters as capitals, only the characters it lets a user type (an error names
// the character as typed), at most the characters it edits, padded with spaces to them (the
// bytes after them, a terminator or TeamName's last 10, are kept). With force, any 32-bit
// value, and a text of any such characters as given, up to the field's width less its
// terminator.
//
// A field named twice is an error. Returns one line per error, each naming the field; set is
// changed only when there is none.
std::vector<std::string> SetFields(ChallengeSet& set, const std::vector<int>& missions,
                                   const std::vector<std::string>& words, bool force);

// Whether some word of words names a field of a mission (rather than of the campaign); false
// too for a word that names nothing (SetFields reports it).
bool NamesMissionField(const std::vector<std::string>& words);

// The names SetFields takes, with the values the editor sets, one per line, for set's help.
std::string SetNamesHelp();

// What quibchl copy copies. Texts are the mission's lines 2 to 9 (never line 1, the header
// "MISSION N..."), password and landscape their fields: of each the characters the editor edits,
// never the last byte (the NUL). Team is the whole computer team; options the nineteen general
// options and weapons the sixteen ammunition slots (never a slot no screen shows).
enum class CopyPart { kTexts, kPassword, kLandscape, kTeam, kOptions, kWeapons };
std::optional<CopyPart> ParseCopyPart(std::string_view name);  // any case
inline constexpr char kCopyPartNames[] = "texts, password, landscape, team, options, weapons";

// Copies parts of mission from onto each mission of to, field by field. Unless force, what is
// copied must be what the editor could have written there, as SetFields holds a value to it:
// option and weapon values it sets (EditorCanSet), and in the characters it edits of each text
// only what it stores from typing. Returns one line per field that is not ("mission 3,
// Move Time: ...", a character named as ScreenCharacter has its byte); set is changed only
// when there is none.
std::vector<std::string> CopyParts(ChallengeSet& set, int from, const std::vector<int>& to,
                                   const std::vector<CopyPart>& parts, bool force);

}  // namespace quib

#endif  // QUIB_TOOLBOX_BULK_EDIT_H_
