// The campaign a game executable holds, read back through the install's own patch map (so that
// extracting is the exact inverse of patching) and compared with a challenge file by region.
#ifndef QUIB_TOOLBOX_INSTALLED_CAMPAIGN_H_
#define QUIB_TOOLBOX_INSTALLED_CAMPAIGN_H_

#include <string>
#include <vector>

#include "challenge/challenge_set.h"

namespace quib {

// The challenge image whose patch would leave exe as it is; exe is kGameExecutableSize bytes.
ChallengeSet ExtractCampaign(ConstBytes exe);

// One region of the executable that the patch map fills.
struct InstalledRegion {
  std::string name;                // "Congrats", "Texts", "mission blocks"
  std::size_t first = 0;           // its first and last byte in the executable
  std::size_t last = 0;
  std::size_t differing_bytes = 0;
  std::vector<int> missions;       // the missions whose bytes differ, in increasing order
};

// The three regions in executable order, each with the bytes in which exe differs from set.
std::vector<InstalledRegion> CompareInstalled(const ChallengeSet& set, ConstBytes exe);

}  // namespace quib

#endif  // QUIB_TOOLBOX_INSTALLED_CAMPAIGN_H_
