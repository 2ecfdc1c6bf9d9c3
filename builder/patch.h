// The builder: the patch map that puts a challenge file's 15105 bytes into three regions of the
// game executable, the two file checks, and the copy.
//
// Regions of qbst.exe (491805 bytes) that the map fills, each challenge byte exactly once:
//   411861  330   Congrats, as in the file
//   415688  7425  Texts, the 25 MissionText blocks as in the file
//   483164  7350  25 mission blocks of 294 bytes:  0  Slots 1..15   (60)
//                                                 60  CpuTeam       (98)
//                                                158  Slots 16..49 (136)
// Every other byte of the executable is left as it was.
#ifndef QUIB_BUILDER_PATCH_H_
#define QUIB_BUILDER_PATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"

namespace quib {

inline constexpr char kGameExecutable[] = "qbst.exe";  // in the current directory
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
// without gap or overlap, and the pieces are written in this order.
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

// One run of quibpatch with the arguments after the program's name, in fs's current directory.
// Every line it prints (banner, "All Done!", a refusal, the text of --help or --version) goes
// to out, ended by CR LF. The arguments are words by ArgumentWords: exactly one must be left.
// Returns Ok after "All Done!"; a refusal (its line already on out); otherwise a file error
// whose line names the file, the operation and the reason. A refusal or any failure before the
// first write leaves both files untouched; a write that fails puts back the executable's old bytes of the pieces already written (read before
// the first write), so the game holds its old campaign or, once every piece is in, the new one.
// The message then ends "; its old contents were put back" or "... could not be put back
// (error N)".
Status RunPatch(FileSystem& fs, const std::vector<std::string>& args, std::ostream& out);

}  // namespace quib

#endif  // QUIB_BUILDER_PATCH_H_
