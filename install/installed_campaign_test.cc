// The campaign a game holds: each byte taken from where the install puts it, so that extracting
// and installing undo each other; the game recognised by its terminators; the regions compared.
#include "install/installed_campaign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "challenge/default_set.h"
#include "install/install.h"
#include "install/patch_map.h"
#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;


ChallengeSet SetOf(const ByteVector& bytes) {
  ChallengeSet set;
  std::copy(bytes.begin(), bytes.end(), set.bytes.begin());
  return set;
}

// The game after the install of set into qbst.exe, which holds exe.
ByteVector Installed(const ByteVector& exe, const ChallengeSet& set) {
  MemoryFileSystem fs;
  fs.AddFile("qbst.exe", exe);
  InstallOptions options;
  options.note = [](const std::string&) {};
  options.campaign = set;
  InstallResult result;
  EXPECT_TRUE(InstallCampaign(fs, options, &result).ok());
  return fs.Contents("qbst.exe");
}

TEST(ExtractCampaignTest, TakesEachByteFromWhereThePatchPutsIt) {
  ByteVector exe(kGameExecutableSize, 0);
  for (std::size_t b = 0; b < kChallengeSetSize; ++b) {
    exe[InstalledOffset(b)] = static_cast<std::uint8_t>(b * 7 + 1);
  }
  const ChallengeSet set = ExtractCampaign(exe);
  for (std::size_t b = 0; b < kChallengeSetSize; ++b) {
    ASSERT_EQ(set.bytes[b], static_cast<std::uint8_t>(b * 7 + 1)) << b;
  }
}

// The install and extract undo each other, both ways, on random bytes.
TEST(ExtractCampaignTest, IsTheInverseOfTheInstall) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const ByteVector chl = RandomBytes(kChallengeSetSize, seed);
    const ByteVector exe = RandomBytes(kGameExecutableSize, seed + 100);
    const ByteVector installed = Installed(exe, SetOf(chl));
    ASSERT_NE(installed, exe);
    EXPECT_EQ(ExtractCampaign(installed), SetOf(chl)) << "extract after the install";
    EXPECT_EQ(Installed(exe, ExtractCampaign(exe)), exe) << "the install after extract";
  }
}

// A game holding a campaign has a NUL in each of the 285 places; one place off is enough.
TEST(LooksLikeTheGameTest, CountsThePlacesWithoutTheirNul) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  ByteVector game = InstalledBytes(RandomBytes(kGameExecutableSize, 5),
                                   ByteVector(set.bytes.begin(), set.bytes.end()));
  EXPECT_EQ(MissingTerminators(game), 0);
  EXPECT_TRUE(LooksLikeTheGame("'qbst.exe'", game, "x").ok());
  // Mission 1's line 1, mission 25's password, the last congratulations line.
  game[InstalledOffset(MissionLineOffset(1, 1) + 30)] = 'a';
  game[InstalledOffset(MissionTextOffset(25) + 296)] = 'b';
  game[InstalledOffset(CongratsLineOffset(10) + 32)] = 'c';
  EXPECT_EQ(MissingTerminators(game), 3);
  EXPECT_EQ(LooksLikeTheGame("'qbst.exe'", game, "--force installs anyway").message,
            "'qbst.exe' does not look like the game: 3 of the 285 places where a campaign keeps "
            "a NUL hold something else; nothing written (--force installs anyway)");
  EXPECT_EQ(NotLikeTheGame("standard input", 1, "").message,
            "standard input does not look like the game: 1 of the 285 places where a campaign "
            "keeps a NUL hold something else; nothing written");
}

// Each region with the bytes in which the game differs, and the missions they belong to.
TEST(CompareInstalledTest, NamesEachRegionAndTheMissionsThatDiffer) {
  const ByteVector chl = RandomBytes(kChallengeSetSize, 7);
  ByteVector exe = InstalledBytes(RandomBytes(kGameExecutableSize, 8), chl);
  exe[415688 + 297 * 2 + 5] ^= 1;     // mission 3's texts
  exe[483164 + 294 * 24 + 100] ^= 1;  // mission 25's computer team
  exe[483164 + 294 * 24 + 293] ^= 1;  // mission 25's slot 49
  exe[483164 + 294 * 0 + 0] ^= 1;     // mission 1's slot 1
  const std::vector<InstalledRegion> regions = CompareInstalled(SetOf(chl), exe);
  ASSERT_EQ(regions.size(), 3u);
  const struct {
    std::string name;
    std::size_t first, last, differing;
    std::vector<int> missions;
  } expected[] = {
      {"Congrats", 411861, 412190, 0, {}},
      {"Texts", 415688, 423112, 1, {3}},
      {"mission blocks", 483164, 490513, 3, {1, 25}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(regions[i].name, expected[i].name);
    EXPECT_EQ(regions[i].first, expected[i].first);
    EXPECT_EQ(regions[i].last, expected[i].last);
    EXPECT_EQ(regions[i].differing_bytes, expected[i].differing);
    EXPECT_EQ(regions[i].missions, expected[i].missions);
  }
}

}  // namespace
}  // namespace quib
