// The image's offset functions abort on arguments outside their ranges rather than give an
// offset into another field (a death test: it needs a system that can run one).
#include "challenge/challenge_set.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(ChallengeSetDeathTest, ArgumentsOutsideTheirRangesAbort) {
  EXPECT_DEATH(MissionTextOffset(0), "");
  EXPECT_DEATH(MissionTextOffset(26), "");
  EXPECT_DEATH(MissionLineOffset(1, 10), "");
  EXPECT_DEATH(CpuTeamOffset(26), "");
  EXPECT_DEATH(SlotOffset(1, 0), "");
  EXPECT_DEATH(SlotOffset(25, 50), "");
  EXPECT_DEATH(CongratsLineOffset(0), "");
  EXPECT_DEATH(CongratsLineOffset(11), "");
}

}  // namespace
}  // namespace quib
