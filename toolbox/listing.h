// show: the readable listing of a campaign, mission by mission and section by section, each
// field under the editor's label with the text the editor shows for it.
#ifndef QUIB_TOOLBOX_LISTING_H_
#define QUIB_TOOLBOX_LISTING_H_

#include <string>

#include "challenge/challenge_set.h"

namespace quib {

// The listing of every mission and then the congratulations screen, or of mission 1..25 alone.
// Lines end in "\n" and carry no trailing blanks.
std::string ListCampaign(const ChallengeSet& set);
std::string ListMission(const ChallengeSet& set, int mission);

}  // namespace quib

#endif  // QUIB_TOOLBOX_LISTING_H_
