// check: what in a campaign the editor would not have written: terminators that are not NUL,
// references off their chain, values the editor does not set, characters it cannot type.
#ifndef QUIB_TOOLBOX_CHECK_H_
#define QUIB_TOOLBOX_CHECK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// One line per problem, by mission and the editor's label, in listing order, e.g.
//   mission 3: Points................1 : 20000 is outside 500..10000
//   mission 3: Points................1 : 600 is not a value the editor sets (500..10000 in steps of 250)
// A value counts as the editor's when field_names.h's EditorCanSet takes it, as for set and copy.
// Empty for a campaign the editor could have written.
std::vector<std::string> CheckCampaign(const ChallengeSet& set);

// What check reports of a campaign read from a file of size bytes (shown: the file as lines
// name it): a size past 15105 first, then CheckCampaign's lines.
std::vector<std::string> CheckCampaignFile(const std::string& shown, std::size_t size,
                                           const ChallengeSet& set);

// check's last line for count problems: "no problems", "1 problem", "N problems".
std::string ProblemCount(std::size_t count);

}  // namespace quib

#endif  // QUIB_TOOLBOX_CHECK_H_
