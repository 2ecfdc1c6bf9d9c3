// Any bytes as the JSON form of a campaign, read as quibchl import reads it. A read either
// reports errors, at most the limit and one line more, each a short line of printable ASCII, or
// gives a campaign whose export reads back to the same campaign and exports the same again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/require.h"
#include "toolbox/json_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quib::ChallengeSet set;
  const std::vector<std::string> errors = quib::CampaignFromJson(text, &set);
  Require(errors.size() <= quib::kMaxJsonErrors + 1, "more error lines than the limit");
  for (const std::string& error : errors) {
    Require(!error.empty() && error.size() <= 400, "an error line empty or long");
    for (char c : error) {
      Require(c >= 0x20 && c <= 0x7E, "an error line with a byte outside printable ASCII");
    }
  }
  if (!errors.empty()) return 0;
  const std::string exported = quib::CampaignToJson(set);
  quib::ChallengeSet back;
  Require(quib::CampaignFromJson(exported, &back).empty(), "the export is not read back");
  Require(back == set, "the export reads back to another campaign");
  Require(quib::CampaignToJson(back) == exported, "a second export differs");
  return 0;
}
