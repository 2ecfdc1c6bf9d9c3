/*
 * Writes the default campaign mission by mission, then the congratulations. Text fields are filled
 * with spaces first and get their words and terminators afterwards. Missions must be filled in
 * ascending order, because each one's text references continue from a slot of the mission before.
 */
#include "challenge/default_set.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quib {
namespace {

// The letters of text from out on (std::copy: the range algorithms are not in every C++ library
// the programs build with).
void CopyText(std::string_view text, Bytes::iterator out) {
  std::copy(text.begin(), text.end(), out);
}

void FillTexts(ChallengeSet& set, int m) {
  Bytes text = MissionText(set, m);
  std::fill(text.begin(), text.end(), ' ');
  const std::string header = "MISSION " + std::to_string(m) + "...";
  std::copy(header.begin(), header.end(), MissionLine(set, m, 1).begin());

  Bytes password = Password(set, m);
  // The array converts to a string_view that ends before its NUL, so five letters are copied.
  CopyText(kDefaultPasswordWord, password.begin());
  password[5] = ' ';
  password[6] = static_cast<std::uint8_t>('0' + m / 10);
  password[7] = static_cast<std::uint8_t>('0' + m % 10);

  // Terminators come after the space fill, which would erase them.
  for (int line = 1; line <= static_cast<int>(kMissionLines); ++line) {
    MissionLine(set, m, line).back() = 0;
  }
  Landscape(set, m).back() = 0;
  password.back() = 0;
}

void FillOptions(ChallengeSet& set, int m, std::int32_t points) {
  SetSlot(set, m, 1, m);
  if (m == 1) {
    SetSlot(set, m, 2, kTextReferenceBase);
  } else {
    // Mission 1's slot 30 is 8136 + 9 * 31 + 9 = 8424, so mission 2 starts at 8433, which is 297
    // further on.
    SetSlot(set, m, 2, Slot(set, m - 1, 30) + 9);
  }
  for (int k = 3; k <= 11; ++k) SetSlot(set, m, k, Slot(set, m, k - 1) + 31);
  SetSlot(set, m, 12, 70);
  SetSlot(set, m, 13, 4);
  SetSlot(set, m, 14, 4);
  SetSlot(set, m, 15, kSlot15Defaults[m - 1]);
  SetSlot(set, m, 16, 100);
  SetSlot(set, m, 17, 100);
  for (int k = 18; k <= 29; ++k) SetSlot(set, m, k, 0);
  // Must follow the loop that zeroes slots 18 to 29; slot 46 likewise follows its loop.
  SetSlot(set, m, 25, 1);
  SetSlot(set, m, 30, Slot(set, m, 11) + 9);
  for (int k = 31; k <= 48; ++k) SetSlot(set, m, k, 5);
  SetSlot(set, m, 46, 8);
  SetSlot(set, m, 49, points);
}

}  // namespace

void FillDefaultChallengeSet(ChallengeSet& set) {
  std::int32_t points = 750;
  for (int m = 1; m <= kMissions; ++m) {
    FillTexts(set, m);
    // The 98 characters cover the whole team, so no space fill is needed.
    CopyText(kDefaultCpuTeam, CpuTeam(set, m).begin());
    FillOptions(set, m, points);
    points += 250;
  }
  Bytes congrats = Congrats(set);
  std::fill(congrats.begin(), congrats.end(), ' ');
  for (int line = 1; line <= static_cast<int>(kCongratsLines); ++line) {
    CongratsLine(set, line).back() = 0;
  }
  // The 32 characters stop just short of the line's NUL.
  CopyText(kDefaultCongratsHeader, CongratsLine(set, 1).begin());
}

}  // namespace quib
