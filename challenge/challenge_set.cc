/*
 * Turns one-based mission, line and slot numbers into byte offsets in the campaign image, and
 * those offsets into spans or 32-bit values. Offsets are built in layers: section and mission give
 * a record's start, and a field adds its own distance to it. Accessors that take a number go
 * through these functions, so the range check comes before the image is touched. The spans borrow
 * the set's storage and must not outlive it.
 */
#include "challenge/challenge_set.h"

#include <cstdlib>

namespace quib {
namespace {

// Unlike assert, this still stops the program when NDEBUG is defined.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Returns its argument so that the check can sit inside an offset expression. Unchecked, mission 0
// would become -1 and wrap to a huge value in the unsigned multiplication.
int CheckMission(int mission) {
  Check(mission >= 1 && mission <= kMissions);
  return mission;
}

// Set is deduced with or without const, and the span's element type follows it, so one body serves
// writable and read-only views.
template <typename Set>
auto View(Set& set, std::size_t offset, std::size_t size) {
  return std::span(set.bytes).subspan(offset, size);
}

}  // namespace

std::size_t MissionTextOffset(int mission) {
  return kTextsOffset + kMissionTextSize * (CheckMission(mission) - 1);
}

std::size_t MissionLineOffset(int mission, int line) {
  Check(line >= 1 && line <= static_cast<int>(kMissionLines));
  return MissionTextOffset(mission) + kMissionLineSize * (line - 1);
}

std::size_t CpuTeamOffset(int mission) {
  return kTeamsOffset + kCpuTeamSize * (CheckMission(mission) - 1);
}

std::size_t TeamFieldOffset(int mission, TeamField field) {
  // The bank precedes the names and has its own size, so the formula below does not fit it.
  if (field == TeamField::SampleBank) return CpuTeamOffset(mission);
  // Counts the names from 0, which relies on the enumerators staying in block order. Member4 gives
  // 4, so it starts 8 + 4 * 18 = 80 bytes into the team and ends at 98.
  const int name = static_cast<int>(field) - static_cast<int>(TeamField::TeamName);
  return CpuTeamOffset(mission) + kSampleBankSize + kNameFieldSize * name;
}

std::size_t TeamFieldSize(TeamField field) {
  return field == TeamField::SampleBank ? kSampleBankSize : kNameFieldSize;
}

std::size_t MissionOptionsOffset(int mission) {
  return kOptionsOffset + kMissionOptionsSize * (CheckMission(mission) - 1);
}

// Slot 2 of mission 3 starts at 9875 + 2 * 196 + 4 = 10271.
std::size_t SlotOffset(int mission, int slot) {
  Check(slot >= 1 && slot <= kSlots);
  return MissionOptionsOffset(mission) + kSlotSize * (slot - 1);
}

std::size_t CongratsLineOffset(int line) {
  Check(line >= 1 && line <= static_cast<int>(kCongratsLines));
  return kCongratsOffset + kCongratsLineSize * (line - 1);
}

// Holds each view's offset and size once, so that the mutable and const overloads cannot drift
// apart.
#define QUIB_VIEWS(Const, BytesType)                                                       \
  BytesType MissionText(Const ChallengeSet& set, int mission) {                           \
    return View(set, MissionTextOffset(mission), kMissionTextSize);                       \
  }                                                                                        \
  BytesType MissionLine(Const ChallengeSet& set, int mission, int line) {                 \
    return View(set, MissionLineOffset(mission, line), kMissionLineSize);                 \
  }                                                                                        \
  BytesType Landscape(Const ChallengeSet& set, int mission) {                             \
    return View(set, MissionTextOffset(mission) + kLandscapeOffset, kShortFieldSize);     \
  }                                                                                        \
  BytesType Password(Const ChallengeSet& set, int mission) {                              \
    return View(set, MissionTextOffset(mission) + kPasswordOffset, kShortFieldSize);      \
  }                                                                                        \
  BytesType CpuTeam(Const ChallengeSet& set, int mission) {                               \
    return View(set, CpuTeamOffset(mission), kCpuTeamSize);                               \
  }                                                                                        \
  BytesType TeamFieldBytes(Const ChallengeSet& set, int mission, TeamField field) {       \
    return View(set, TeamFieldOffset(mission, field), TeamFieldSize(field));              \
  }                                                                                        \
  BytesType MissionOptions(Const ChallengeSet& set, int mission) {                        \
    return View(set, MissionOptionsOffset(mission), kMissionOptionsSize);                 \
  }                                                                                        \
  BytesType Congrats(Const ChallengeSet& set) {                                           \
    return View(set, kCongratsOffset, kCongratsSize);                                     \
  }                                                                                        \
  BytesType CongratsLine(Const ChallengeSet& set, int line) {                             \
    return View(set, CongratsLineOffset(line), kCongratsLineSize);                        \
  }

// The empty first argument makes the overloads that take a non-const set.
QUIB_VIEWS(, Bytes)
QUIB_VIEWS(const, ConstBytes)
#undef QUIB_VIEWS

std::int32_t Slot(const ChallengeSet& set, int mission, int slot) {
  return DecodeFixed32(set.bytes.data() + SlotOffset(mission, slot));
}

void SetSlot(ChallengeSet& set, int mission, int slot, std::int32_t value) {
  EncodeFixed32(set.bytes.data() + SlotOffset(mission, slot), value);
}

std::int32_t DecodeFixed32(const std::uint8_t* p) {
  // Bytes 10 27 00 00 give 0x10 + 0x27 * 256 = 10000. Assembling single bytes makes the result
  // independent of the host's byte order and of p's alignment; four bytes must be readable at p.
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) |
                          (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) |
                          (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(u);  // two's complement, well defined since C++20
}

void EncodeFixed32(std::uint8_t* p, std::int32_t value) {
  // The conversion is modulo 2^32, so -1 becomes 0xFFFFFFFF and is stored as four FF bytes.
  const auto u = static_cast<std::uint32_t>(value);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

}  // namespace quib
