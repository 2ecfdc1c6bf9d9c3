/*
 * Reads a campaign out of a game executable and judges or compares what it finds. kPatchMap drives
 * both the extraction and the comparison, so neither keeps executable offsets of its own apart
 * from the region bounds. The check for the game first extracts a ChallengeSet, then counts
 * terminators in that image, and a single wrong one is enough for a refusal. The functions here
 * keep no state between calls.
 */
#include "install/installed_campaign.h"

#include <algorithm>

#include "install/patch_map.h"

namespace quib {
namespace {

// The mission a byte of the challenge image belongs to; 0 for the congratulations text.
int MissionOf(std::size_t offset) {
  // The tests run in file order, so each subtraction below stays at or above zero. Offset 599 in
  // the texts gives 599 / 297 + 1 = mission 3.
  if (offset < kTeamsOffset) return static_cast<int>(offset / kMissionTextSize) + 1;
  if (offset < kOptionsOffset) return static_cast<int>((offset - kTeamsOffset) / kCpuTeamSize) + 1;
  if (offset < kCongratsOffset) {
    return static_cast<int>((offset - kOptionsOffset) / kMissionOptionsSize) + 1;
  }
  return 0;
}

// How many of the places where a campaign keeps a NUL hold something else.
int MissingInCampaign(const ChallengeSet& set) {
  int missing = 0;
  for (int m = 1; m <= kMissions; ++m) {
    for (int line = 1; line <= static_cast<int>(kMissionLines); ++line) {
      // The terminator is the last byte of the field, and the comparison adds 1 or 0.
      missing += MissionLine(set, m, line).back() != 0;
    }
    missing += Landscape(set, m).back() != 0;
    missing += Password(set, m).back() != 0;
  }
  for (int line = 1; line <= static_cast<int>(kCongratsLines); ++line) {
    missing += CongratsLine(set, line).back() != 0;
  }
  return missing;
}

}  // namespace

int MissingTerminators(ConstBytes exe) { return MissingInCampaign(ExtractCampaign(exe)); }

Status NotLikeTheGame(const std::string& shown, int missing, const std::string& anyway) {
  return Status::Refusal(shown + " does not look like the game: " + std::to_string(missing) +
                         " of the " + std::to_string(kTerminatorPlaces) +
                         " places where a campaign keeps a NUL hold something else; nothing "
                         "written" + (anyway.empty() ? "" : " (" + anyway + ")"));
}

Status LooksLikeTheGame(const std::string& shown, ConstBytes exe, const std::string& anyway) {
  const int missing = MissingTerminators(exe);
  return missing == 0 ? Status::Ok() : NotLikeTheGame(shown, missing, anyway);
}

ChallengeSet ExtractCampaign(ConstBytes exe) {
  ChallengeSet set;
  for (const PatchPiece& piece : kPatchMap) {
    // Source and destination trade roles here compared with an install. exe must reach through
    // byte 490513, the end of the last mission block, as no length is checked.
    std::copy_n(exe.begin() + static_cast<std::ptrdiff_t>(piece.destination), piece.count,
                set.bytes.begin() + static_cast<std::ptrdiff_t>(piece.source));
  }
  return set;
}

std::vector<InstalledRegion> CompareInstalled(const ChallengeSet& set, ConstBytes exe) {
  std::vector<InstalledRegion> regions = {
      {"Congrats", kCongratsDestination, kCongratsDestination + kCongratsSize - 1, 0, {}},
      {"Texts", kTextsDestination, kTextsDestination + kTextsSize - 1, 0, {}},
      {"mission blocks", kMissionBlocksDestination,
       kMissionBlocksDestination + kMissions * kMissionBlockSize - 1, 0, {}},
  };
  for (const PatchPiece& piece : kPatchMap) {
    for (std::size_t i = 0; i < piece.count; ++i) {
      const std::size_t at = piece.destination + i;
      if (exe[at] == set.bytes[piece.source + i]) continue;
      for (InstalledRegion& region : regions) {
        // Both bounds are inclusive and the regions are disjoint, so a byte counts in one region
        // only.
        if (at < region.first || at > region.last) continue;
        ++region.differing_bytes;
        const int mission = MissionOf(piece.source + i);
        if (mission != 0 && std::find(region.missions.begin(), region.missions.end(), mission) ==
                                region.missions.end()) {
          region.missions.push_back(mission);
        }
      }
    }
  }
  // The map visits all teams before any slots, so mission 25's team can be found before mission
  // 1's slot: {25, 1} becomes {1, 25}.
  for (InstalledRegion& region : regions) std::sort(region.missions.begin(), region.missions.end());
  return regions;
}

}  // namespace quib
