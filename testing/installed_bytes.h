// The test oracle of an install: where each byte of a challenge file lands in qbst.exe, worked
// out by hand from the executable's layout, independently of the builder's patch map.
#ifndef QUIB_TESTING_INSTALLED_BYTES_H_
#define QUIB_TESTING_INSTALLED_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quib {

// Where byte b (0..15104) of a challenge file belongs in qbst.exe: Texts (0..7424) at 415688,
// the 25 CpuTeams (98 bytes from 7425) and MissionOptions (196 bytes from 9875) in 294-byte
// mission blocks from 483164 made of slots 1..15 (60 bytes), the CpuTeam (98), slots 16..49
// (136); Congrats (14775..15104) at 411861.
inline std::size_t InstalledOffset(std::size_t b) {
  if (b < 7425) return 415688 + b;
  if (b < 9875) {
    const std::size_t m = (b - 7425) / 98, k = (b - 7425) % 98;
    return 483164 + 294 * m + 60 + k;
  }
  if (b < 14775) {
    const std::size_t m = (b - 9875) / 196, k = (b - 9875) % 196;
    return 483164 + 294 * m + (k < 60 ? k : k + 98);
  }
  return 411861 + (b - 14775);
}

// The executable exe with the 15105 bytes of campaign installed, every other byte as it was.
inline std::vector<std::uint8_t> InstalledBytes(std::vector<std::uint8_t> exe,
                                                const std::vector<std::uint8_t>& campaign) {
  for (std::size_t b = 0; b < campaign.size(); ++b) exe[InstalledOffset(b)] = campaign[b];
  return exe;
}

}  // namespace quib

#endif  // QUIB_TESTING_INSTALLED_BYTES_H_
