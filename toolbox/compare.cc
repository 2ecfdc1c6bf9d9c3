/*
 * Pairs the item lists of two campaigns by position and words a line for each pair that differs.
 */
#include "toolbox/compare.h"

namespace quib {

// The quoted form is compared because shown has no quotes to mark where a text ends.
bool ItemsDiffer(const ViewItem& a, const ViewItem& b) { return a.quoted != b.quoted; }

namespace {

void CompareItems(const std::string& where, const std::vector<ViewItem>& a,
                  const std::vector<ViewItem>& b, std::vector<std::string>* lines) {
  // Stops at the shorter list, so neither index runs past its end.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (ItemsDiffer(a[i], b[i])) {
      lines->push_back(where + ": " + a[i].label + a[i].quoted + " -> " + b[i].quoted);
    }
  }
}

}  // namespace

std::vector<std::string> CompareCampaigns(const ChallengeSet& a, const ChallengeSet& b) {
  std::vector<std::string> lines;
  for (int m = 1; m <= kMissions; ++m) {
    CompareItems("mission " + std::to_string(m), MissionItems(a, m), MissionItems(b, m), &lines);
  }
  CompareItems("congratulations", CongratsItems(a), CongratsItems(b), &lines);
  return lines;
}

}  // namespace quib
