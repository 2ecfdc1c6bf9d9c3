/*
 * Merges three campaigns by comparing raw bytes, one listed field at a time. The result begins as
 * a copy of ours, so only fields that go to theirs are copied. The listings supply each field's
 * place and the values to show, while the bytes alone decide what changed.
 */
#include "toolbox/merge.h"

#include <algorithm>

#include "toolbox/campaign_view.h"

namespace quib {
namespace {

bool SameField(const ChallengeSet& a, const ChallengeSet& b, const ViewItem& field) {
  return std::equal(a.bytes.begin() + field.offset, a.bytes.begin() + field.offset + field.size,
                    b.bytes.begin() + field.offset);
}

void MergeItems(const std::string& where, const std::vector<ViewItem>& base,
                const std::vector<ViewItem>& ours, const std::vector<ViewItem>& theirs,
                const ChallengeSet& base_set, const ChallengeSet& ours_set,
                const ChallengeSet& theirs_set, bool take_theirs, MergedCampaign* merged) {
  // One index serves all three lists, so they must hold the same fields in the same order.
  for (std::size_t i = 0; i < base.size(); ++i) {
    const ViewItem& field = base[i];
    const bool ours_changed = !SameField(base_set, ours_set, field);
    const bool theirs_changed = !SameField(base_set, theirs_set, field);
    bool take = theirs_changed && !ours_changed;
    if (ours_changed && theirs_changed && !SameField(ours_set, theirs_set, field)) {
      // Recorded whichever side wins: take_theirs picks the bytes but leaves the list of conflicts
      // unchanged.
      merged->conflicts.push_back(
          {where, field.label, field.quoted, ours[i].quoted, theirs[i].quoted});
      take = take_theirs;
    }
    // The whole field is copied even if one byte differs, so a value is never mixed from both
    // sides.
    if (take) {
      std::copy_n(theirs_set.bytes.begin() + field.offset, field.size,
                  merged->set.bytes.begin() + field.offset);
    }
  }
}

}  // namespace

MergedCampaign MergeCampaigns(const ChallengeSet& base, const ChallengeSet& ours,
                              const ChallengeSet& theirs, bool take_theirs) {
  MergedCampaign merged{ours, {}};
  for (int m = 1; m <= kMissions; ++m) {
    MergeItems("mission " + std::to_string(m), MissionItems(base, m), MissionItems(ours, m),
               MissionItems(theirs, m), base, ours, theirs, take_theirs, &merged);
  }
  MergeItems("congratulations", CongratsItems(base), CongratsItems(ours), CongratsItems(theirs),
             base, ours, theirs, take_theirs, &merged);
  return merged;
}

std::string ConflictLine(const MergeConflict& conflict) {
  return conflict.where + ": " + conflict.label + "base " + conflict.base + ", ours " +
         conflict.ours + ", theirs " + conflict.theirs;
}

}  // namespace quib
