// The patch map: where each of a challenge file's 15105 bytes lands in the game executable.
//
// Regions of qbst.exe (491805 bytes) that the map fills, each challenge byte exactly once:
//   411861  330   Congrats, as in the file
//   415688  7425  Texts, the 25 MissionText blocks as in the file
//   483164  7350  25 mission blocks of 294 bytes:  0  Slots 1..15   (60)
//                                                 60  CpuTeam       (98)
//                                                158  Slots 16..49 (136)
// Every other byte of the executable is left as it was.
#ifndef QUIB_INSTALL_PATCH_MAP_H_
#define QUIB_INSTALL_PATCH_MAP_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "challenge/challenge_set.h"

namespace quib {

inline constexpr char kGameExecutable[] = "qbst.exe";  // in the current folder
inline constexpr std::uint64_t kGameExecutableSize = 491805;

inline constexpr std::size_t kCongratsDestination = 411861;
inline constexpr std::size_t kTextsDestination = 415688;
inline constexpr std::size_t kMissionBlocksDestination = 483164;

// A mission block inside the executable: the slots before the team, the team, the rest.
inline constexpr int kSlotsBeforeTeam = 15;
inline constexpr std::size_t kOptionsHeadSize = kSlotsBeforeTeam * kSlotSize;          // 60
inline constexpr std::size_t kOptionsTailSize = kMissionOptionsSize - kOptionsHeadSize;  // 136
inline constexpr std::size_t kMissionBlockSize = kMissionOptionsSize + kCpuTeamSize;     // 294
static_assert(kMissionBlockSize == 294);

// count bytes of the challenge file from source on, written from destination upwards.
struct PatchPiece {
  std::size_t source;
  std::size_t count;
  std::size_t destination;
};

// Texts; the 25 teams; slots 1..15 and 16..49 of mission 1, of mission 2, ...; Congrats.
inline constexpr std::size_t kPatchMissions = kMissions;
inline constexpr std::size_t kPatchPieceCount = 1 + kPatchMissions + 2 * kPatchMissions + 1;  // 77

// The patch map in the order the challenge file is read: the sources run from 0 to 15104
// without gap or overlap. An install lays the pieces into the three regions in memory and
// writes each region whole (install/install.h).
constexpr std::array<PatchPiece, kPatchPieceCount> MakePatchMap() {
  std::array<PatchPiece, kPatchPieceCount> map{};
  std::size_t i = 0;
  map[i++] = {kTextsOffset, kTextsSize, kTextsDestination};
  for (std::size_t m = 0; m < kPatchMissions; ++m) {
    map[i++] = {kTeamsOffset + kCpuTeamSize * m, kCpuTeamSize,
                kMissionBlocksDestination + kMissionBlockSize * m + kOptionsHeadSize};
  }
  for (std::size_t m = 0; m < kPatchMissions; ++m) {
    const std::size_t options = kOptionsOffset + kMissionOptionsSize * m;
    const std::size_t block = kMissionBlocksDestination + kMissionBlockSize * m;
    map[i++] = {options, kOptionsHeadSize, block};
    map[i++] = {options + kOptionsHeadSize, kOptionsTailSize,
                block + kOptionsHeadSize + kCpuTeamSize};
  }
  map[i++] = {kCongratsOffset, kCongratsSize, kCongratsDestination};
  return map;
}
inline constexpr std::array<PatchPiece, kPatchPieceCount> kPatchMap = MakePatchMap();

}  // namespace quib

#endif  // QUIB_INSTALL_PATCH_MAP_H_
