// report: a campaign as one self-contained HTML page (quibchl report): head, overview table,
// option charts and weapon grid in inline SVG, the screens' texts, and the marks of --against.
#ifndef QUIB_TOOLBOX_REPORT_H_
#define QUIB_TOOLBOX_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "challenge/challenge_set.h"
#include "toolbox/field_names.h"

namespace quib {

// What the page shows. Names are as lines name files (QuotedName); check holds check's lines
// for the campaign, its count line last.
struct ReportRequest {
  std::string name;
  const ChallengeSet* set = nullptr;
  std::vector<std::string> check;
  std::string old_name;              // --against: the campaign compared with, or
  const ChallengeSet* old = nullptr; // nullptr without --against
};

// The most of check's problems the page lists; the rest are counted in one more line.
inline constexpr std::size_t kMostProblemsShown = 100;

// The whole page: UTF-8, no script, no reference to any other file or address.
std::string CampaignReport(const ReportRequest& request);

// text made safe as HTML content and as a quoted attribute value: & < > " ' as character
// references; each byte that is no UTF-8, and each control character but newline (C0, DEL,
// C1), as \xNN (HexEscaped) of its bytes. Nothing passed through it can open markup.
std::string HtmlEscaped(std::string_view text);

// The screen's glyphs of the bytes in UTF-8, not escaped: the JSON form's characters
// (byte_text.h's BytesAsScreenText), but 0x00 a blank, as the screens draw it.
std::string GlyphText(ConstBytes bytes);

// The general options the page charts: those of the overview whose values are numbers
// (Number and MoveTime kinds), in the overview's order; the named kinds stay in the table.
std::vector<const NamedSlot*> ChartedOptions();

// One option's value in one mission as its chart takes it: the number the screen shows, or
// the screen's word for it (INFINITE) when it shows no number; shown is show's text.
struct ChartValue {
  int mission;
  std::optional<std::int64_t> number;  // empty for a word
  std::string word;
  std::string shown;
};
std::vector<ChartValue> ChartValues(const ChallengeSet& set, const NamedSlot& option);

// A chart's vertical scale: lowest at the bottom of the plot, highest at its top.
struct ChartScale {
  std::int64_t lowest;
  std::int64_t highest;
};

// The editor's numbers of the option (its range less the values it shows as words: Move
// Time 20..60), widened to every number among values; never a single value.
ChartScale ChartScaleOf(const NamedSlot& option, const std::vector<ChartValue>& values);

// A chart's geometry, in SVG units: the plot's box, and the line above its top where words
// are drawn.
inline constexpr double kChartWidth = 300;
inline constexpr double kChartHeight = 132;
inline constexpr double kPlotLeft = 56;
inline constexpr double kPlotRight = 290;
inline constexpr double kPlotTop = 30;
inline constexpr double kPlotBottom = 108;
inline constexpr double kWordY = 14;

// Where mission 1..25 lies across the plot (1 at its left, 25 at its right), and a number on
// the scale up it (lowest at the bottom, highest at the top).
double ChartX(int mission);
double ChartY(const ChartScale& scale, std::int64_t number);

}  // namespace quib

#endif  // QUIB_TOOLBOX_REPORT_H_
