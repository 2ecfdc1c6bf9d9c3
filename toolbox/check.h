// check: what in a campaign the editor would not have written: terminators that are not NUL,
// references off their chain, values outside the editor's ranges, characters it cannot type.
#ifndef QUIB_TOOLBOX_CHECK_H_
#define QUIB_TOOLBOX_CHECK_H_

#include <string>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// One line per problem, by mission and the editor's label, in listing order, e.g.
//   mission 3: Points................1 : 20000 is outside 500..10000
// Empty for a campaign the editor could have written.
std::vector<std::string> CheckCampaign(const ChallengeSet& set);

}  // namespace quib

#endif  // QUIB_TOOLBOX_CHECK_H_
