// The challenge campaign: one 15105-byte image (25 mission texts, 25 computer teams, 25 option
// blocks, one congratulations text) and typed access to its fields by mission and field.
//
// Layout, offsets from 0, nothing between or after the sections:
//   Texts     0      25 x MissionText (297): Lines 1..9 (31 each, NUL last), Landscape (9),
//                                             Password (9), NUL in the last byte of both
//   Teams     7425   25 x CpuTeam (98): SampleBank (8), TeamName, Captain, Member2, Member3,
//                                        Member4 (18 each), no NUL
//   Options   9875   25 x MissionOptions (196): Slots 1..49, signed 32-bit
//   Congrats  14775  CongratsText (330): Lines 1..10 (33 each, NUL last)
// Numbers are encoded least-significant byte first, byte by byte; nothing is read by casting.
#ifndef QUIB_CHALLENGE_CHALLENGE_SET_H_
#define QUIB_CHALLENGE_CHALLENGE_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quib {

inline constexpr int kMissions = 25;

// MissionText: nine lines of 30 characters and a NUL, then two fields of 8 and a NUL.
inline constexpr std::size_t kMissionLines = 9;
inline constexpr std::size_t kMissionLineSize = 30 + 1;
inline constexpr std::size_t kShortFieldSize = 8 + 1;  // Landscape, Password
inline constexpr std::size_t kLandscapeOffset = kMissionLines * kMissionLineSize;   // 279
inline constexpr std::size_t kPasswordOffset = kLandscapeOffset + kShortFieldSize;  // 288
inline constexpr std::size_t kMissionTextSize = kPasswordOffset + kShortFieldSize;  // 297

// CpuTeam: the sample bank name, then five names; no terminators.
inline constexpr std::size_t kSampleBankSize = 8;
// The size of each of the five names: the team's, its captain's and its three members'.
inline constexpr std::size_t kNameFieldSize = 18;
inline constexpr std::size_t kTeamNames = 5;  // TeamName, Captain, Member2, Member3, Member4
inline constexpr std::size_t kCpuTeamSize = kSampleBankSize + kTeamNames * kNameFieldSize;  // 98

// MissionOptions: 49 signed 32-bit slots.
inline constexpr int kSlots = 49;
inline constexpr std::size_t kSlotSize = 4;
inline constexpr std::size_t kMissionOptionsSize = kSlots * kSlotSize;  // 196

// CongratsText: ten lines of 32 characters and a NUL.
inline constexpr std::size_t kCongratsLines = 10;
inline constexpr std::size_t kCongratsLineSize = 32 + 1;
inline constexpr std::size_t kCongratsSize = kCongratsLines * kCongratsLineSize;  // 330

inline constexpr std::size_t kTextsOffset = 0;
inline constexpr std::size_t kTextsSize = kMissions * kMissionTextSize;
inline constexpr std::size_t kTeamsOffset = kTextsOffset + kTextsSize;
inline constexpr std::size_t kTeamsSize = kMissions * kCpuTeamSize;
inline constexpr std::size_t kOptionsOffset = kTeamsOffset + kTeamsSize;
inline constexpr std::size_t kOptionsSize = kMissions * kMissionOptionsSize;
inline constexpr std::size_t kCongratsOffset = kOptionsOffset + kOptionsSize;
inline constexpr std::size_t kChallengeSetSize = kCongratsOffset + kCongratsSize;

static_assert(kMissionTextSize == 297);
static_assert(kCpuTeamSize == 98);
static_assert(kMissionOptionsSize == 196);
static_assert(kCongratsSize == 330);
static_assert(kTeamsOffset == 7425);
static_assert(kOptionsOffset == 9875);
static_assert(kCongratsOffset == 14775);
static_assert(kChallengeSetSize == 15105);

// A file size the editor loads: one whole image and less than another behind it (it reads the
// first kChallengeSetSize bytes). It refuses every other size.
constexpr bool EditorLoadsSize(std::uint64_t size) { return size / kChallengeSetSize == 1; }

// The fields of a CpuTeam in block order; TeamName..Member4 are the five names.
enum class TeamField { SampleBank, TeamName, Captain, Member2, Member3, Member4 };

// The campaign as the file holds it, byte for byte.
struct ChallengeSet {
  std::array<std::uint8_t, kChallengeSetSize> bytes{};
  friend bool operator==(const ChallengeSet&, const ChallengeSet&) = default;
};

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// File offsets. mission is 1..25, line 1..9 (mission) or 1..10 (congrats), slot 1..49;
// arguments outside those ranges are a caller's bug and abort.
std::size_t MissionTextOffset(int mission);
std::size_t MissionLineOffset(int mission, int line);
std::size_t CpuTeamOffset(int mission);
std::size_t TeamFieldOffset(int mission, TeamField field);
std::size_t TeamFieldSize(TeamField field);
std::size_t MissionOptionsOffset(int mission);
std::size_t SlotOffset(int mission, int slot);
std::size_t CongratsLineOffset(int line);

// Views of whole fields, terminators included.
Bytes MissionText(ChallengeSet& set, int mission);
Bytes MissionLine(ChallengeSet& set, int mission, int line);
Bytes Landscape(ChallengeSet& set, int mission);
Bytes Password(ChallengeSet& set, int mission);
Bytes CpuTeam(ChallengeSet& set, int mission);
Bytes TeamFieldBytes(ChallengeSet& set, int mission, TeamField field);
Bytes MissionOptions(ChallengeSet& set, int mission);
Bytes Congrats(ChallengeSet& set);
Bytes CongratsLine(ChallengeSet& set, int line);

ConstBytes MissionText(const ChallengeSet& set, int mission);
ConstBytes MissionLine(const ChallengeSet& set, int mission, int line);
ConstBytes Landscape(const ChallengeSet& set, int mission);
ConstBytes Password(const ChallengeSet& set, int mission);
ConstBytes CpuTeam(const ChallengeSet& set, int mission);
ConstBytes TeamFieldBytes(const ChallengeSet& set, int mission, TeamField field);
ConstBytes MissionOptions(const ChallengeSet& set, int mission);
ConstBytes Congrats(const ChallengeSet& set);
ConstBytes CongratsLine(const ChallengeSet& set, int line);

// Slots[slot] of the mission's MissionOptions.
std::int32_t Slot(const ChallengeSet& set, int mission, int slot);
void SetSlot(ChallengeSet& set, int mission, int slot, std::int32_t value);

// Little-endian signed 32-bit coding, least significant byte first.
std::int32_t DecodeFixed32(const std::uint8_t* p);
void EncodeFixed32(std::uint8_t* p, std::int32_t value);

}  // namespace quib

#endif  // QUIB_CHALLENGE_CHALLENGE_SET_H_
