#include "toolbox/listing.h"

#include <vector>

#include "toolbox/campaign_view.h"

namespace quib {
namespace {

void AddLine(std::string line, std::string* out) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  *out += line + "\n";
}

// The items under a title, with a section heading wherever the section changes; items of the
// section named like the title stand directly under it.
std::string ListItems(const std::string& title, const std::vector<ViewItem>& items) {
  std::string out;
  AddLine(title, &out);
  std::string section = title;
  for (const ViewItem& item : items) {
    if (item.section != section) {
      section = item.section;
      AddLine("  " + section, &out);
    }
    AddLine((section == title ? "  " : "    ") + item.label + item.shown, &out);
  }
  return out;
}

}  // namespace

std::string ListMission(const ChallengeSet& set, int mission) {
  return ListItems("Mission " + std::to_string(mission), MissionItems(set, mission));
}

std::string ListCampaign(const ChallengeSet& set) {
  std::string out;
  for (int m = 1; m <= kMissions; ++m) out += ListMission(set, m) + "\n";
  return out + ListItems("Congratulations", CongratsItems(set));
}

}  // namespace quib
