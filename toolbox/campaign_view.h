// The campaign as the editor shows it: every field under the editor's own label with the text
// shown for its value, and the slots no screen shows by number; show lists them, diff compares.
#ifndef QUIB_TOOLBOX_CAMPAIGN_VIEW_H_
#define QUIB_TOOLBOX_CAMPAIGN_VIEW_H_

#include <cstddef>
#include <string>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// One labelled value. shown is how show prints it; quoted is the same with text fields in
// double quotes. Within one field, quoted tells every two byte contents apart.
struct ViewItem {
  std::string section;  // "Texts", "Computer team", "General options", "Weapons", "Hidden slots"
  std::string label;    // the editor's label, ending in " : "; "Slot 42 : " for a hidden slot
  std::string shown;
  std::string quoted;
  // The bytes of the file the item shows: the items of the 25 missions and the
  // congratulations screen together hold each of the 15105 bytes once.
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The text of a field's bytes: trailing spaces dropped, backslash as \\, every byte outside
// printable ASCII as \xNN. A terminated field's last byte is left out when it is NUL and named
// after the text when it is not: "QUIBS 01 (last byte \x41, not NUL)".
std::string FieldText(ConstBytes bytes, bool terminated, bool quoted);

// The items of mission 1..25 in screen order: mission texts, computer team, general options,
// weapons, then the hidden slots in slot order.
std::vector<ViewItem> MissionItems(const ChallengeSet& set, int mission);

// The ten lines of the congratulations screen.
std::vector<ViewItem> CongratsItems(const ChallengeSet& set);

// The slots that neither option screen shows, in increasing order.
std::vector<int> HiddenSlots();

}  // namespace quib

#endif  // QUIB_TOOLBOX_CAMPAIGN_VIEW_H_
