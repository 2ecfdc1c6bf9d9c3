// diff: the differences between two campaigns, field by field, each named by its mission and
// the editor's label.
#ifndef QUIB_TOOLBOX_COMPARE_H_
#define QUIB_TOOLBOX_COMPARE_H_

#include <string>
#include <vector>

#include "challenge/challenge_set.h"
#include "toolbox/campaign_view.h"

namespace quib {

// One line per field whose bytes differ, in listing order, e.g.
//   mission 3: Password.......... P : "QUIBS 03" -> "SECRET"
//   congratulations: Text.............. 3 : "" -> "WELL DONE"
// Empty when a and b are the same byte for byte.
// Whether diff lists the field of these two items (the same field of two campaigns).
bool ItemsDiffer(const ViewItem& a, const ViewItem& b);

std::vector<std::string> CompareCampaigns(const ChallengeSet& a, const ChallengeSet& b);

}  // namespace quib

#endif  // QUIB_TOOLBOX_COMPARE_H_
