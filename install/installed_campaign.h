// The campaign a game executable holds, read back through the install's own patch map (so that
// extracting is the exact inverse of patching) and compared with a challenge file by region.
#ifndef QUIB_INSTALL_INSTALLED_CAMPAIGN_H_
#define QUIB_INSTALL_INSTALLED_CAMPAIGN_H_

#include <string>
#include <vector>

#include "base/status.h"
#include "challenge/challenge_set.h"

namespace quib {

// The challenge image whose patch would leave exe as it is; exe is kGameExecutableSize bytes.
ChallengeSet ExtractCampaign(ConstBytes exe);

// The places where the format keeps a NUL terminator: 9 lines, the landscape and the password
// of each of the 25 missions, and the 10 congratulations lines.
inline constexpr int kTerminatorPlaces = 25 * 11 + 10;

// The one check that exe looks like the game: how many of the kTerminatorPlaces places of the
// campaign it holds have something else than a NUL; 0 for the game.
int MissingTerminators(ConstBytes exe);

// The refusal of an executable (shown as a message names it) of which missing places hold
// something else: "... does not look like the game: N of the 285 places where a campaign keeps
// a NUL hold something else; nothing written (" + anyway + ")" (no brackets for "").
Status NotLikeTheGame(const std::string& shown, int missing, const std::string& anyway);

// Ok when exe looks like the game, else NotLikeTheGame.
Status LooksLikeTheGame(const std::string& shown, ConstBytes exe, const std::string& anyway);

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

#endif  // QUIB_INSTALL_INSTALLED_CAMPAIGN_H_
