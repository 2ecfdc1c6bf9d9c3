#include "challenge/challenge_set.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(ChallengeSetTest, Placeholder) { EXPECT_EQ(kChallengeSetSize, 15105u); }

}  // namespace
}  // namespace quib
