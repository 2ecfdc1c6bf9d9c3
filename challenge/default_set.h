// The default campaign a new challenge file starts from: 25 missions that differ only in their
// header line, password, points, slot 15 and text references.
#ifndef QUIB_CHALLENGE_DEFAULT_SET_H_
#define QUIB_CHALLENGE_DEFAULT_SET_H_

#include <array>
#include <cstdint>

#include "challenge/challenge_set.h"

namespace quib {

// Every default password is this word, a space and the mission as two digits ("QUIBS 07").
inline constexpr char kDefaultPasswordWord[] = "QUIBS";

// The game's base for text references: slot = kTextReferenceBase + file offset of the field.
inline constexpr std::int32_t kTextReferenceBase = 8136;

// Slot 15 of missions 1..25 (index 0 is mission 1).
inline constexpr std::array<std::int32_t, kMissions> kSlot15Defaults = {
    3, 8, 7, 5, 4, 3, 2, 8, 5, 4, 0, 8, 1, 6, 7, 5, 1, 7, 1, 1, 1, 6, 1, 1, 8};

// The 98 characters of every default computer team, SampleBank first.
inline constexpr char kDefaultCpuTeam[] =
    "ENGLISH TEAMNAME          CPU QUIB 1        CPU QUIB 2        CPU QUIB 3        "
    "CPU QUIB 4        ";
static_assert(sizeof kDefaultCpuTeam - 1 == kCpuTeamSize);

// The 32 characters of the default first congratulations line.
inline constexpr char kDefaultCongratsHeader[] = " C O N G R A T U L A T I O N S  ";
static_assert(sizeof kDefaultCongratsHeader - 1 == kCongratsLineSize - 1);

// Overwrites all 15105 bytes of set with the default campaign.
void FillDefaultChallengeSet(ChallengeSet& set);

}  // namespace quib

#endif  // QUIB_CHALLENGE_DEFAULT_SET_H_
