// merge: a three-way merge of campaigns field by field, the fields being the items show lists
// (campaign_view.h), which hold each byte of the campaign once.
#ifndef QUIB_TOOLBOX_MERGE_H_
#define QUIB_TOOLBOX_MERGE_H_

#include <string>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// A field that both sides changed, to different values, named and shown as diff shows it.
struct MergeConflict {
  std::string where;  // "mission 3", "congratulations"
  std::string label;  // the editor's label, ending in " : "
  std::string base;   // the quoted values
  std::string ours;
  std::string theirs;
};

struct MergedCampaign {
  ChallengeSet set;
  std::vector<MergeConflict> conflicts;  // in listing order
};

// Each field of the result is: ours where theirs left it as base had it; theirs where ours
// did; the one value both changed it to; and where they changed it to different values a
// conflict, taking ours (theirs with take_theirs).
MergedCampaign MergeCampaigns(const ChallengeSet& base, const ChallengeSet& ours,
                              const ChallengeSet& theirs, bool take_theirs);

// mission 3: Password.......... P : base "QUIBS 03", ours "RIVER", theirs "CAVES"
std::string ConflictLine(const MergeConflict& conflict);

}  // namespace quib

#endif  // QUIB_TOOLBOX_MERGE_H_
