/*
 * Builds a campaign's report as one self-contained HTML page, with tables, charts and screen texts
 * concatenated as strings. CampaignReport runs the section builders in page order, and Head opens
 * the main element that CampaignReport closes at the end. Values come by two routes: MissionView
 * looks up items as show words them, for display and for comparison, while slots and field bytes
 * are read directly for colours, chart numbers and glyphs. When the request holds an old campaign,
 * each builder looks up the same item in both and marks it where ItemsDiffer says so; without one,
 * the old lookups give null and nothing is marked. Text from the campaign or the request passes
 * through HtmlEscaped before it enters the markup.
 */
#include "toolbox/report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>

#include "base/ascii_case.h"
#include "base/command_line.h"
#include "base/cp437.h"
#include "base/escaped_text.h"
#include "base/utf8.h"
#include "challenge/option_fields.h"
#include "challenge/text_fields.h"
#include "toolbox/byte_text.h"
#include "toolbox/campaign_view.h"
#include "toolbox/compare.h"

namespace quib {
namespace {

// The general options of the overview, by their keys on the options screen: points, the two
// energies, the numbers of quibs, the controller, move time, mines on the landscape, mine delay.
constexpr std::string_view kOverviewKeys = "123456IHG";

// The text fields of the overview: the password, the landscape, the team's name and captain.
struct OverviewText {
  // A key is unique only within its screen, so the pair is needed to find a field.
  const TextScreen* screen;
  char key;
};
// The order here is the order of the text columns. Overview walks this array once for the head and
// once for each row, which keeps headings and cells aligned.
constexpr OverviewText kOverviewTexts[] = {
    {&kMissionTextScreen, 'P'}, {&kMissionTextScreen, 'L'}, {&kCpuTeamScreen, '1'},
    {&kCpuTeamScreen, '2'}};

// The section campaign_view.h files a screen's fields under.
std::string SectionOf(const TextScreen& screen) {
  // The result must match the section names in the view's items exactly, or Find returns null. The
  // congratulations are not looked up this way: ScreenBlock takes them by position from
  // CongratsItems.
  return screen.block == TextBlock::CpuTeam ? "Computer team" : "Texts";
}

// Returns a reference into the list of slots, not a copy. ChartedOptions keeps its address, so the
// list has to outlive the call.
const NamedSlot& OptionOfKey(char key) {
  for (const NamedSlot& slot : GeneralOptionSlots()) {
    if (slot.option->key == key) return slot;
  }
  return GeneralOptionSlots().front();  // every key of kOverviewKeys is a line's
}

// The key must belong to the given screen: an unknown one silently yields the screen's first
// field.
const TextField& FieldOfKey(const TextScreen& screen, char key) {
  for (const TextField& field : screen.fields) {
    if (field.key == key) return field;
  }
  return screen.fields.front();
}

// A name as a class or id: "Number CPU Quibs" gives "number-cpu-quibs".
std::string Slug(std::string_view name) {
  std::string slug;
  for (char c : name) {
    const char lower = AsciiLower(c);
    // Any run of other characters becomes a single hyphen, and none is written at the start. "A
    // (b)" gives "a-", then "a-b", then "a-b-", and the loop below removes the last hyphen.
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      slug += lower;
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// A coordinate to a tenth, without the locale's say in it.
std::string Coordinate(double value) {
  // The cast truncates toward zero, so half a tenth is added away from zero first: 12.34 becomes
  // 123.9 and then 123, written "12.3", and -0.25 becomes -3 tenths.
  const long long tenths = static_cast<long long>(value * 10 + (value < 0 ? -0.5 : 0.5));
  const long long whole = tenths / 10;
  const long long tenth = tenths % 10 < 0 ? -(tenths % 10) : tenths % 10;
  // The sign is lost when the whole part is 0, because to_string(0) has none, so it is put back
  // here: -3 tenths gives "-0.3". For -12 tenths, to_string writes "-1" itself and the tenth is
  // made positive above.
  std::string text = (tenths < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
  // A whole number is written without a decimal part, so 20.0 gives "20".
  if (tenth != 0) text += "." + std::to_string(tenth);
  return text;
}

// Starts with a blank, so that calls can be chained directly after a tag name or another
// attribute. The value is escaped here and must be passed raw, or it would be escaped twice; the
// name is written as it stands.
std::string Attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + HtmlEscaped(value) + "\"";
}

// The items of one mission of a campaign, looked up by section and label.
class MissionView {
 public:
  // A null set gives an empty view, in which every Find returns null. Callers can therefore build
  // the old campaign's view without testing whether there is one.
  MissionView(const ChallengeSet* set, int mission)
      : items_(set ? MissionItems(*set, mission) : std::vector<ViewItem>()) {}
  // Returns the first item that matches both names, or null. The pointer leads into this view's
  // own items and must not be used after the view is gone.
  const ViewItem* Find(std::string_view section, std::string_view label) const {
    for (const ViewItem& item : items_) {
      if (item.section == section && item.label == label) return &item;
    }
    return nullptr;
  }

 private:
  std::vector<ViewItem> items_;
};

// A field's text as a table cell shows it: its glyphs less the terminator and trailing blanks.
std::string CellText(ConstBytes bytes, bool terminated) {
  // The terminator goes first, since the blanks before it could not be reached from the end
  // otherwise: "AB", two blanks and a terminator leave "AB". A field of blanks alone ends up
  // empty.
  if (terminated && !bytes.empty()) bytes = bytes.first(bytes.size() - 1);
  while (!bytes.empty() && bytes.back() == ' ') bytes = bytes.first(bytes.size() - 1);
  return GlyphText(bytes);
}

// A cell of a table: its value, and with --against what it was when that differs.
std::string Cell(const std::string& cls, const std::string& value, const std::string* was) {
  // A non-null was does two things: it adds the class that colours the cell and it appends the old
  // value. Callers pass null for an unchanged value, even when there is an old campaign.
  std::string html = "<td" + Attribute("class", was ? cls + " changed" : cls) + ">" +
                     HtmlEscaped(value);
  if (was) html += "<span class=\"was\"> (was " + HtmlEscaped(*was) + ")</span>";
  return html + "</td>";
}

// The cell of the value under section and label, as show writes it, marked when the old
// campaign's differs.
std::string ItemCell(const std::string& cls, const MissionView& now, const MissionView& old,
                     std::string_view section, std::string_view label) {
  // The current item is dereferenced without a test, so section and label must name an item that
  // MissionItems lists. Only the old one may be null, when nothing is compared.
  const ViewItem* item = now.Find(section, label);
  const ViewItem* was = old.Find(section, label);
  return Cell(cls, item->shown, was && ItemsDiffer(*item, *was) ? &was->shown : nullptr);
}

// The class names and ids here are shared with the markup built below, so a change on one side
// needs the same change on the other. The fills of the classes a1, a2 and so on are not here:
// AmountColours generates them and CampaignReport appends them. The print rules keep background
// colours, which browsers otherwise tend to drop and without which the grid's amounts and the
// marks for changes would be lost, and they repeat the table heads on each page.
constexpr char kStyle[] = R"(
:root{color-scheme:light;--ink:#1b1b1b;--line:#1f4e99;--old:#8c8c8c;--mark:#ffe08a;--markline:#a15c00}
body{font:14px/1.4 system-ui,sans-serif;color:var(--ink);background:#fff;margin:1.5em auto;max-width:76em;padding:0 1em}
h1{font-size:1.5em;margin:0 0 .2em}h2{font-size:1.2em;margin:1.4em 0 .4em;border-bottom:1px solid #bbb}h3{font-size:1em;margin:.6em 0 .2em}
table{border-collapse:collapse;font-size:.85em}.wide{overflow-x:auto}th,td{border:1px solid #bbb;padding:.15em .35em;text-align:left;vertical-align:top}
thead th{background:#eef1f6;font-weight:600}td.t{white-space:pre;font-family:ui-monospace,monospace}td.n{text-align:right;white-space:nowrap}th.mission{text-align:right}
td.changed{background:var(--mark);outline:2px solid var(--markline);outline-offset:-2px;font-weight:700}
.was{font-weight:400;color:#5a3a00;font-size:.85em}td .was{display:block}
.changes{columns:2 34em}.problems li,.changes li{font-family:ui-monospace,monospace;font-size:.85em;white-space:pre-wrap}
.charts{display:flex;flex-wrap:wrap;gap:.6em}figure{margin:0;border:1px solid #ddd;padding:.3em;break-inside:avoid}
figcaption{font-size:.8em;max-width:300px}#weapon-grid{width:100%;max-width:760px;height:auto}#weapons figcaption{max-width:none}svg text{font:9px system-ui,sans-serif;fill:#333}
.axis{stroke:#555;stroke-width:1;fill:none}.grid{stroke:#e3e3e3;stroke-width:1}
.line{stroke:var(--line);stroke-width:1.6;fill:none}.line.old{stroke:var(--old);stroke-width:1.2;stroke-dasharray:3 2}
circle.pt{fill:var(--line);stroke:none}circle.pt.old{fill:var(--old)}circle.pt.word{fill:#fff;stroke:var(--line);stroke-width:1.5}
circle.pt.old.word{stroke:var(--old)}circle.pt.changed{stroke:var(--markline);stroke-width:2}
.cell{stroke:#fff;stroke-width:1}.cell.changed{stroke:var(--markline);stroke-width:2}.off{fill:url(#hatch)}.on{fill:#000}.out{fill:url(#cross)}
.dot{fill:#fff}
.texts{display:flex;flex-wrap:wrap;gap:.2em 1.5em}.texts section{break-inside:avoid}
pre.screen{font-family:ui-monospace,"DejaVu Sans Mono",monospace;font-size:12px;line-height:1.25;background:#0000a8;color:#fff;padding:.4em .6em;margin:0 0 .3em}
pre.screen .field{background:#0000d0}pre.screen .changed{background:#a15c00;outline:none}pre.screen .was{color:#ffe08a;font-size:1em}
.note{font-size:.85em;color:#444}
@page{margin:12mm 10mm}
@media print{
body{font-size:9pt;margin:0;max-width:none;padding:0}.wide{overflow:visible}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
table{font-size:6.5pt;page-break-inside:auto}th,td{padding:.1em .15em}tr{break-inside:avoid}thead{display:table-header-group}
h2{break-after:avoid}figure{border-color:#999}
pre.screen{background:#fff;color:#000;border:1px solid #999;font-size:8pt}pre.screen .field{background:#eee}
pre.screen .changed{background:var(--mark);font-weight:700}pre.screen .was{color:#5a3a00}
}
)";

// The page's head: the file, the tools' version, check's result: its count and its first
// kMostProblemsShown problems (a campaign of random bytes has some 1,900, which would make the
// page several times its usual size), then how many more.
std::string Head(const ReportRequest& request) {
  std::string html = "<header><h1>Campaign " + HtmlEscaped(request.name) + "</h1>\n<p>" +
                     "Written by quibchl " + HtmlEscaped(Version()) + ".";
  if (request.old) html += " Compared with " + HtmlEscaped(request.old_name) + ".";
  // The sections in a main landmark, so that a screen reader can go straight to them.
  html += "</p></header>\n<main>\n<section id=\"check\"><h2>Check</h2>\n";
  // The last line of check is its result and the lines before it are the problems: three lines
  // mean two problems and a result. The test for empty comes first because 0 - 1 would wrap around
  // to a huge unsigned count.
  const std::size_t count = request.check.empty() ? 0 : request.check.size() - 1;
  html += "<p class=\"check-result\">quibchl check: " +
          HtmlEscaped(request.check.empty() ? "" : request.check.back()) + "</p>\n";
  if (count > 0) {
    html += "<ul class=\"problems\">\n";
    const std::size_t shown = std::min(count, kMostProblemsShown);
    for (std::size_t i = 0; i < shown; ++i) html += "<li>" + HtmlEscaped(request.check[i]) + "</li>\n";
    // Only the problems left out are counted here: with a limit of 100 and 130 problems, this line
    // would say 30 more.
    if (shown < count) {
      html += "<li class=\"more\">and " + std::to_string(count - shown) + " more: quibchl check " +
              HtmlEscaped(request.name) + " lists them all</li>\n";
    }
    html += "</ul>\n";
  }
  return html + "</section>\n";
}

// Dereferences the old campaign, so it may only be called when the request has one; CampaignReport
// tests that.
std::string Changes(const ReportRequest& request) {
  const std::vector<std::string> lines = CompareCampaigns(*request.old, *request.set);
  std::string html = "<section id=\"changes\"><h2>Changes from " + HtmlEscaped(request.old_name) +
                     "</h2>\n<p class=\"note\">As <code>quibchl diff</code> lists them, old value first. "
                     "Each value that changed is marked in the tables, charts and texts below.</p>\n";
  // An empty list is not written for equal campaigns. This return closes the section itself, as
  // the last line does for the other case.
  if (lines.empty()) return html + "<p class=\"change-count\">no differences</p></section>\n";
  html += "<p class=\"change-count\">" + std::to_string(lines.size()) +
          (lines.size() == 1 ? " field differs" : " fields differ") + "</p>\n<ol class=\"changes\">\n";
  for (const std::string& line : lines) html += "<li>" + HtmlEscaped(line) + "</li>\n";
  return html + "</ol></section>\n";
}

// A row's mission number, at both ends of a wide row, linking to the mission's texts.
std::string MissionCell(int mission) {
  // The link's target is the section id that Texts writes for the same mission, so the two
  // spellings must stay the same.
  const std::string m = std::to_string(mission);
  return "<th scope=\"row\" class=\"mission\"><a href=\"#mission-" + m + "\">" + m + "</a></th>";
}

// Writes one row for each mission, with the text fields first and the general options after them.
// The head is built from the same two lists in the same order, so a column added to either list
// appears in both.
std::string Overview(const ReportRequest& request) {
  std::string html =
      "<section id=\"overview-section\"><h2>Missions</h2>\n<div class=\"wide\"><table id=\"overview\">\n"
      "<caption class=\"note\">Each mission's password, landscape, computer team and the options "
      "a designer compares, as the editor's screens show them.</caption>\n<thead><tr><th scope=\"col\">Mission</th>";
  for (const OverviewText& text : kOverviewTexts) {
    html += "<th scope=\"col\">" + HtmlEscaped(LabelText(FieldOfKey(*text.screen, text.key).label)) + "</th>";
  }
  for (char key : kOverviewKeys) html += "<th scope=\"col\">" + HtmlEscaped(OptionOfKey(key).name) + "</th>";
  html += "<th scope=\"col\">Mission</th></tr></thead>\n<tbody>\n";
  for (int m = 1; m <= kMissions; ++m) {
    const MissionView now(request.set, m);
    const MissionView old(request.old, m);
    html += "<tr>" + MissionCell(m);
    for (const OverviewText& text : kOverviewTexts) {
      const TextField& field = FieldOfKey(*text.screen, text.key);
      const bool terminated = IsTerminated(text.screen->block);
      // The cell's text comes from the field's bytes, while the items found below only decide
      // whether it changed. The cell can thus show trimmed glyphs without the trimming affecting
      // the comparison.
      const ConstBytes bytes = FieldBytes(TextBlockBytes(*request.set, text.screen->block, m), field);
      const ViewItem* item = now.Find(SectionOf(*text.screen), field.label);
      const ViewItem* was = old.Find(SectionOf(*text.screen), field.label);
      // Declared outside the test because Cell receives a pointer to it, which has to stay valid
      // until the call below.
      std::string old_text;
      if (was && ItemsDiffer(*item, *was)) {
        old_text = CellText(FieldBytes(TextBlockBytes(*request.old, text.screen->block, m), field),
                            terminated);
      }
      html += Cell("t " + Slug(LabelText(field.label)), CellText(bytes, terminated),
                   was && ItemsDiffer(*item, *was) ? &old_text : nullptr);
    }
    for (char key : kOverviewKeys) {
      const NamedSlot& option = OptionOfKey(key);
      html += ItemCell("n " + Slug(option.name), now, old, "General options", option.option->label);
    }
    html += MissionCell(m) + "</tr>\n";
  }
  return html + "</tbody></table></div></section>\n";
}

// One series of a chart: its line through consecutive numbers, and its points.
std::string Series(const std::vector<ChartValue>& values, const ChartScale& scale, bool old,
                   const std::vector<ChartValue>* compared) {
  // Lines and points are collected apart and joined at the end. SVG paints in document order, so
  // the points lie on top of the lines.
  std::string lines;
  std::string points;
  std::string run;
  int in_run = 0;
  // Ends the current stretch of consecutive numbers. A stretch of one gets no line, as its circle
  // already shows it. For the values 5, 6, a word, 8, the line joins 5 and 6 only, and 8 stands
  // alone.
  const auto end_run = [&] {
    if (in_run > 1) lines += "<polyline class=\"line" + std::string(old ? " old" : "") + "\" points=\"" + run + "\"/>";
    run.clear();
    in_run = 0;
  };
  for (const ChartValue& value : values) {
    const double x = ChartX(value.mission);
    // A word has no place on the scale, so it is drawn at one fixed height.
    const double y = value.number ? ChartY(scale, *value.number) : kWordY;
    if (value.number) {
      run += (run.empty() ? "" : " ") + Coordinate(x) + "," + Coordinate(y);
      ++in_run;
    } else {
      // A word breaks the line, so that it does not suggest values between the numbers on either
      // side.
      end_run();
    }
    // Indexes by mission number, which requires compared to hold every mission in order from 1, as
    // ChartValues returns them. The shown texts are compared, so a change from a number to a word
    // counts too.
    const bool changed =
        compared && (*compared)[static_cast<std::size_t>(value.mission - 1)].shown != value.shown;
    std::string cls = "pt";
    if (old) cls += " old";
    if (!value.number) cls += " word";
    if (changed) cls += " changed";
    points += "<circle" + Attribute("class", cls) + " cx=\"" + Coordinate(x) + "\" cy=\"" +
              Coordinate(y) + "\" r=\"" + (value.number ? "2.4" : "3.4") + "\" data-mission=\"" +
              std::to_string(value.mission) + "\"" +
              Attribute("data-value", value.number ? std::to_string(*value.number) : value.word) +
              "><title>" + (old ? "was: mission " : "mission ") + std::to_string(value.mission) +
              ": " + HtmlEscaped(value.shown) + "</title></circle>";
  }
  // Writes the stretch still open when the last mission has a number; without this call a series
  // made only of numbers would have no line.
  end_run();
  return lines + points;
}

// Draws one option as a figure. The caption's id is derived from the option's name and serves as
// the drawing's accessible label, so names have to give distinct slugs.
std::string Chart(const NamedSlot& option, const ReportRequest& request) {
  const std::vector<ChartValue> values = ChartValues(*request.set, option);
  std::vector<ChartValue> old_values;
  if (request.old) old_values = ChartValues(*request.old, option);
  // The scale is taken over both campaigns together, so that the old and new lines share one axis
  // and equal numbers lie at equal heights.
  std::vector<ChartValue> all = values;
  all.insert(all.end(), old_values.begin(), old_values.end());
  const ChartScale scale = ChartScaleOf(option, all);
  std::string words;
  for (const ChartValue& value : all) {
    // Collects the words of both series for the label beside the rings, leaving out a word that
    // the text already contains. With "a", "b", "a" the result is "a/b".
    if (!value.number && words.find(value.word) == std::string::npos) {
      words += (words.empty() ? "" : "/") + value.word;
    }
  }
  const std::string id = "chart-" + Slug(option.name);
  std::string svg = "<svg" + Attribute("id", id) + " class=\"chart\" viewBox=\"0 0 " +
                    Coordinate(kChartWidth) + " " + Coordinate(kChartHeight) + "\" width=\"" +
                    Coordinate(kChartWidth) + "\" height=\"" + Coordinate(kChartHeight) +
                    "\" role=\"img\"" + Attribute("aria-labelledby", id + "-caption") +
                    Attribute("data-lowest", std::to_string(scale.lowest)) +
                    Attribute("data-highest", std::to_string(scale.highest)) +
                    Attribute("data-top", Coordinate(kPlotTop)) +
                    Attribute("data-bottom", Coordinate(kPlotBottom)) +
                    Attribute("data-word-y", Coordinate(kWordY)) + ">";
  // The scale: lowest, middle and highest, with grid lines; the missions along the bottom.
  const std::int64_t ticks[] = {scale.lowest, scale.lowest + (scale.highest - scale.lowest) / 2,
                                scale.highest};
  for (std::int64_t tick : ticks) {
    const std::string y = Coordinate(ChartY(scale, tick));
    svg += "<line class=\"grid\" x1=\"" + Coordinate(kPlotLeft) + "\" x2=\"" +
           Coordinate(kPlotRight) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/><text x=\"" +
           Coordinate(kPlotLeft - 4) + "\" y=\"" + Coordinate(ChartY(scale, tick) + 3) +
           "\" text-anchor=\"end\">" + std::to_string(tick) + "</text>";
  }
  if (!words.empty()) {
    svg += "<text x=\"" + Coordinate(kPlotLeft - 4) + "\" y=\"" + Coordinate(kWordY + 3) +
           "\" text-anchor=\"end\">" + HtmlEscaped(words) + "</text>";
  }
  svg += "<path class=\"axis\" d=\"M" + Coordinate(kPlotLeft) + " " + Coordinate(kPlotTop - 4) +
         "V" + Coordinate(kPlotBottom) + "H" + Coordinate(kPlotRight) + "\"/>";
  for (int m : {1, 5, 10, 15, 20, 25}) {
    svg += "<text x=\"" + Coordinate(ChartX(m)) + "\" y=\"" + Coordinate(kPlotBottom + 12) +
           "\" text-anchor=\"middle\">" + std::to_string(m) + "</text>";
  }
  svg += "<text x=\"" + Coordinate((kPlotLeft + kPlotRight) / 2) + "\" y=\"" +
         Coordinate(kChartHeight - 2) + "\" text-anchor=\"middle\">mission</text>";
  // The old series goes first and so lies under the new one. It is given nothing to compare with,
  // so only the new points carry the mark for a change.
  if (request.old) svg += Series(old_values, scale, true, nullptr);
  svg += Series(values, scale, false, request.old ? &old_values : nullptr);
  svg += "</svg>";
  std::string caption = option.name + " in missions 1 to 25, on a scale of " +
                        std::to_string(scale.lowest) + " to " + std::to_string(scale.highest);
  if (!words.empty()) caption += "; " + words + " drawn as a ring above the top";
  if (request.old) caption += "; the fainter dashed line is " + request.old_name;
  caption += ". The numbers are in the missions table.";
  return "<figure>" + svg + "<figcaption" + Attribute("id", id + "-caption") + ">" +
         HtmlEscaped(caption) + "</figcaption></figure>\n";
}

std::string Charts(const ReportRequest& request) {
  std::string html = "<section id=\"charts\"><h2>Options across the missions</h2>\n"
                     "<p class=\"note\">One chart per option that takes numbers, each on its own "
                     "scale. The options that take only words are in the missions table.</p>\n"
                     "<div class=\"charts\">\n";
  // Each charted option is compared with nothing but itself, so every chart computes its own
  // scale.
  for (const NamedSlot* option : ChartedOptions()) html += Chart(*option, request);
  return html + "</div></section>\n";
}

// Weapons: the grid's cell size and margins.
constexpr int kCell = 14;
// The left margin leaves room for the weapons' names, which are right-aligned to end 4 units
// before the first cell.
constexpr int kGridLeft = 104;
constexpr int kGridTop = 16;

// The class of an amount's colour: "off", "on", "aN" for a count 1..25, "out" otherwise.
std::string AmountClass(std::int32_t slot) {
  // Off and On are recognised by the text the screen would show, so any slot value displayed as
  // one of them gets its class. These tests come before the range test. A slot of 7 gives "a7",
  // one of the classes AmountColours defines, and 26 falls through to "out".
  const std::string text = AmmoText(slot);
  if (text == AmmoText(kAmmoOff)) return "off";
  if (text == AmmoText(kAmmoOn)) return "on";
  if (slot >= 1 && slot <= kAmmoMaximum) return "a" + std::to_string(slot);
  return "out";
}

// The sequential scale of the counts 1..25: light to dark blue.
std::string AmountColours() {
  // Writes one CSS rule per count, from the light colour at 1 to the dark one at the maximum.
  std::string css;
  constexpr int kLight[] = {0xde, 0xeb, 0xf7};
  constexpr int kDark[] = {0x08, 0x30, 0x6b};
  for (int n = 1; n <= kAmmoMaximum; ++n) {
    // Holds exactly a hash sign, six hex digits and the terminating null.
    char colour[8];
    int rgb[3];
    // Multiplies before dividing, because the fraction alone would be 0 in integers for every
    // count below the maximum. For 13 of 25, red is 222 + (8 - 222) * 12 / 24 = 115, which is 73
    // in hex.
    for (int c = 0; c < 3; ++c) rgb[c] = kLight[c] + (kDark[c] - kLight[c]) * (n - 1) / (kAmmoMaximum - 1);
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    css += ".a" + std::to_string(n) + "{fill:" + colour + "}";
  }
  return css + "\n";
}

// The stylesheet refers to these two patterns by id for the classes off and out. Ids hold for the
// whole page, so the legend uses them too, although only the grid's drawing contains the
// definitions.
constexpr char kPatterns[] =
    "<defs><pattern id=\"hatch\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"4\" height=\"4\" fill=\"#fff\"/><path d=\"M0 4L4 0\" stroke=\"#777\" "
    "stroke-width=\"1\"/></pattern><pattern id=\"cross\" width=\"14\" height=\"14\" "
    "patternUnits=\"userSpaceOnUse\"><rect width=\"14\" height=\"14\" fill=\"#f6d5d5\"/><path "
    "d=\"M2 2L12 12M12 2L2 12\" stroke=\"#a00\" stroke-width=\"1.5\"/></pattern></defs>";

// A cell of the grid at x, y: its colour, and On's dot; extra goes into the rect's markup.
std::string GridCell(int x, int y, std::int32_t slot, const std::string& extra_class,
                     const std::string& extra) {
  // The extra class is appended directly to the amount's class and must therefore start with a
  // blank, as " changed" does. The extra markup is inserted unescaped, so callers must pass
  // finished attributes.
  const std::string cls = AmountClass(slot);
  std::string svg = "<rect" + Attribute("class", "cell " + cls + extra_class) + " x=\"" +
                    std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                    std::to_string(kCell) + "\" height=\"" + std::to_string(kCell) + "\"" +
                    extra + "/>";
  // The dot is a separate circle, drawn after the rect so that it lies on top, at the cell's
  // centre: 7 units in from each edge.
  if (cls == "on") {
    svg += "<circle class=\"dot\" cx=\"" + Coordinate(x + kCell / 2.0) + "\" cy=\"" +
           Coordinate(y + kCell / 2.0) + "\" r=\"2.5\"/>";
  }
  return svg;
}

std::string WeaponGrid(const ReportRequest& request) {
  // The 4 extra units keep the outline of the last column and row inside the view box. With 25
  // missions the width is 104 + 350 + 4 = 458.
  const int width = kGridLeft + kMissions * kCell + 4;
  const int height = kGridTop + kWeaponLineCount * kCell + 4;
  std::string svg = "<svg id=\"weapon-grid\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) +
                    "\" role=\"img\" aria-labelledby=\"weapon-grid-caption\">" + kPatterns;
  for (int m = 1; m <= kMissions; ++m) {
    // Numbers only missions 1, 5, 10 and so on, each centred over its column: mission 5 is at 104
    // + 4.5 * 14 = 167.
    if (m == 1 || m % 5 == 0) {
      svg += "<text x=\"" + Coordinate(kGridLeft + (m - 0.5) * kCell) + "\" y=\"11\" text-anchor=\"middle\">" +
             std::to_string(m) + "</text>";
    }
  }
  // The grid runs weapon by weapon, so the views of all missions are built once beforehand; inside
  // the loops each would be rebuilt for every weapon. Mission m is at index m - 1 in both lists.
  std::vector<MissionView> now;
  std::vector<MissionView> old;
  for (int m = 1; m <= kMissions; ++m) {
    now.emplace_back(request.set, m);
    old.emplace_back(request.old, m);
  }
  int row = 0;
  for (const NamedSlot& weapon : WeaponSlots()) {
    const int y = kGridTop + row * kCell;
    svg += "<g" + Attribute("data-weapon", weapon.name) + "><text x=\"" + std::to_string(kGridLeft - 4) +
           "\" y=\"" + std::to_string(y + 10) + "\" text-anchor=\"end\">" + HtmlEscaped(weapon.name) + "</text>";
    for (int m = 1; m <= kMissions; ++m) {
      // The slot itself gives the colour and the data value, while the items found next are needed
      // only to tell whether the amount changed.
      const std::int32_t slot = Slot(*request.set, m, weapon.slot);
      const ViewItem* item = now[m - 1].Find("Weapons", weapon.weapon->label);
      const ViewItem* was = old[m - 1].Find("Weapons", weapon.weapon->label);
      const bool changed = was && ItemsDiffer(*item, *was);
      // Mission 1 starts at the grid's left edge, 104, and mission 25 at 104 + 24 * 14 = 440.
      const int x = kGridLeft + (m - 1) * kCell;
      svg += GridCell(x, y, slot, changed ? " changed" : "",
                      " data-mission=\"" + std::to_string(m) + "\"" +
                          Attribute("data-value", AmmoText(slot)));
    }
    svg += "</g>";
    ++row;
  }
  return svg + "</svg>";
}

// Draws its samples with GridCell, as the grid does, so the legend follows any change to the
// amounts' colours or patterns. The drawing is hidden from screen readers because the sentence
// beneath it says the same.
std::string Legend(bool against) {
  struct Key {
    std::int32_t slot;
    const char* label;
  };
  // The last entry uses 26, one above the highest count, to get the class for any other value.
  constexpr Key kKeys[] = {{kAmmoOff, "Off"}, {1, "1"},   {5, "5"},   {10, "10"}, {15, "15"},
                           {20, "20"},        {25, "25"}, {kAmmoOn, "On"}, {26, "other"}};
  constexpr int kStep = 34;
  const int width = static_cast<int>(std::size(kKeys)) * kStep + 4;
  std::string svg = "<svg id=\"weapon-legend\" viewBox=\"0 0 " + std::to_string(width) +
                    " 34\" width=\"" + std::to_string(width) +
                    "\" height=\"34\" aria-hidden=\"true\">";
  int i = 0;
  for (const Key& key : kKeys) {
    // Samples are 34 units apart, more than the 14 of a cell, to leave room for the labels, which
    // are centred 7 units into each cell.
    const int x = 10 + i * kStep;
    svg += GridCell(x, 2, key.slot, "", "");
    svg += "<text x=\"" + std::to_string(x + kCell / 2) + "\" y=\"28\" text-anchor=\"middle\">" +
           key.label + "</text>";
    ++i;
  }
  svg += "</svg>";
  std::string text =
      "Off: white with grey diagonal lines; a count from 1 (light blue) to 25 (dark blue); On: "
      "black with a white dot; any other value: red cross.";
  if (against) text += " An orange frame marks an amount that changed.";
  return "<div class=\"legend\">" + svg + "<p class=\"note\">" + text + "</p></div>\n";
}

// Shows the amounts twice, as a coloured grid and as a table of the exact values. The caption's id
// is the one WeaponGrid names as its label.
std::string Weapons(const ReportRequest& request) {
  std::string html =
      "<section id=\"weapons\"><h2>Weapons</h2>\n<figure>" + WeaponGrid(request) +
      "<figcaption id=\"weapon-grid-caption\">The sixteen weapons' ammunition in missions 1 to "
      "25, coloured by amount. The amounts are in the weapons table below.</figcaption></figure>\n" +
      Legend(request.old != nullptr) +
      "<div class=\"wide\"><table id=\"weapons-table\">\n<caption class=\"note\">Ammunition by mission, as the weapons "
      "screen shows it.</caption>\n<thead><tr><th scope=\"col\">Mission</th>";
  for (const NamedSlot& weapon : WeaponSlots()) {
    html += "<th scope=\"col\">" + HtmlEscaped(weapon.name) + "</th>";
  }
  html += "<th scope=\"col\">Mission</th></tr></thead>\n<tbody>\n";
  for (int m = 1; m <= kMissions; ++m) {
    const MissionView now(request.set, m);
    const MissionView old(request.old, m);
    html += "<tr>" + MissionCell(m);
    for (const NamedSlot& weapon : WeaponSlots()) {
      // The table takes both text and mark from the view's items, using the same section and label
      // as the grid, so a changed amount is marked in both places.
      html += ItemCell("n " + Slug(weapon.name), now, old, "Weapons", weapon.weapon->label);
    }
    html += MissionCell(m) + "</tr>\n";
  }
  return html + "</tbody></table></div></section>\n";
}

// A text screen's fields as the screen shows them: each label, then every byte of the field
// as its glyph; with --against a changed field is marked and followed by what it was.
std::string ScreenBlock(const ReportRequest& request, const TextScreen& screen, int mission,
                        const std::string& section) {
  const MissionView now(request.set, mission);
  const MissionView old(request.old, mission);
  // These lists hold the congratulations' items in the order of the screen's fields, and index
  // below pairs them up. Both are built on every call but read only when the screen is that of the
  // congratulations.
  const std::vector<ViewItem> congrats = CongratsItems(*request.set);
  const std::vector<ViewItem> old_congrats =
      request.old ? CongratsItems(*request.old) : std::vector<ViewItem>();
  std::string html = "<pre class=\"screen\">";
  std::size_t index = 0;
  for (const TextField& field : screen.fields) {
    const ConstBytes bytes = FieldBytes(TextBlockBytes(*request.set, screen.block, mission), field);
    // The congratulations belong to the campaign, not to a mission, so they are matched by
    // position; other fields are found by section and label. A field added to the congratulations
    // screen needs its item at the same position.
    const ViewItem* item = screen.block == TextBlock::Congrats ? &congrats[index]
                                                               : now.Find(section, field.label);
    const ViewItem* was = screen.block == TextBlock::Congrats
                              ? (request.old ? &old_congrats[index] : nullptr)
                              : old.Find(section, field.label);
    const bool changed = was && ItemsDiffer(*item, *was);
    // The bytes are shown at full length, trailing blanks and terminator included, unlike in the
    // overview's cells. The pre element keeps those blanks visible as the field's width.
    html += HtmlEscaped(field.label) + "<span class=\"field" + (changed ? " changed" : "") +
            "\">" + HtmlEscaped(GlyphText(bytes)) + "</span>\n";
    if (changed) {
      const std::string label = field.label;
      // Puts the old value in the same column as the new one: "was " takes 4 characters, so a
      // label of 10 is matched by 6 blanks and those 4. Labels must have at least 4 characters,
      // since the subtraction is unsigned.
      html += "<span class=\"was\">" + std::string(label.size() - 4, ' ') + "was " +
              HtmlEscaped(GlyphText(FieldBytes(TextBlockBytes(*request.old, screen.block, mission), field))) +
              "</span>\n";
    }
    ++index;
  }
  return html + "</pre>";
}

std::string Texts(const ReportRequest& request) {
  std::string html = "<section id=\"texts\"><h2>Texts</h2>\n<p class=\"note\">As the editor's "
                     "screens show them, every byte as its PC glyph (code page 437).</p>\n"
                     "<div class=\"texts\">\n";
  // The section ids written here are the targets of the links in both tables' mission cells.
  for (int m = 1; m <= kMissions; ++m) {
    html += "<section id=\"mission-" + std::to_string(m) + "\"><h3>Mission " + std::to_string(m) +
            "</h3>\n" + ScreenBlock(request, kMissionTextScreen, m, "Texts") + "\n" +
            ScreenBlock(request, kCpuTeamScreen, m, "Computer team") + "</section>\n";
  }
  // The section name is not used to find these items, which are taken by position.
  html += "<section id=\"congratulations\"><h3>Congratulations</h3>\n" +
          ScreenBlock(request, kCongratsScreen, 1, "Congratulations") + "</section>\n";
  return html + "</div></section>\n";
}

}  // namespace

// Makes text fit for both element content and quoted attributes, which is why both kinds of quote
// are replaced. It decodes one code point at a time and copies longer UTF-8 sequences whole. It is
// not idempotent: an ampersand already escaped would be escaped again.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, &code);
    // A length of 0 means that no valid sequence starts here. Just one byte is escaped and
    // skipped, so decoding resumes at the next byte and valid text after a bad byte is kept.
    if (length == 0) {
      out += HexEscaped(static_cast<std::uint8_t>(text[at]));
      ++at;
      continue;
    }
    // HTML does not allow most control characters, so they are written as visible escapes; the
    // newline is kept. A control above 0x7F takes two bytes in UTF-8, and each is escaped: U+0085
    // becomes the escapes of C2 and 85.
    const bool control = (code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F);
    if (control) {
      for (std::size_t i = 0; i < length; ++i) out += HexEscaped(static_cast<std::uint8_t>(text[at + i]));
    } else if (code == '&') {
      out += "&amp;";
    } else if (code == '<') {
      out += "&lt;";
    } else if (code == '>') {
      out += "&gt;";
    } else if (code == '"') {
      out += "&quot;";
    } else if (code == '\'') {
      out += "&#39;";
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

// Returns plain UTF-8 that still needs HtmlEscaped before it goes into the page.
std::string GlyphText(ConstBytes bytes) {
  std::string text = BytesAsScreenText(bytes);
  std::replace(text.begin(), text.end(), '\0', ' ');  // U+0000, 0x00's, is one byte in UTF-8
  return text;
}

// Picks from the overview's options those whose kind can give numbers, in the table's column
// order. The pointers lead into the shared list of slots, so the caller owns nothing.
std::vector<const NamedSlot*> ChartedOptions() {
  std::vector<const NamedSlot*> charted;
  for (char key : kOverviewKeys) {
    const NamedSlot& option = OptionOfKey(key);
    const OptionDisplay kind = option.option->kind;
    if (kind == OptionDisplay::Number || kind == OptionDisplay::MoveTime) charted.push_back(&option);
  }
  return charted;
}

// Returns one value per mission, in order from 1, so that mission m is at index m - 1; Series
// relies on this.
std::vector<ChartValue> ChartValues(const ChallengeSet& set, const NamedSlot& option) {
  std::vector<ChartValue> values;
  for (int m = 1; m <= kMissions; ++m) {
    const std::int32_t slot = Slot(set, m, option.slot);
    const std::string text = OptionValueText(option.option->kind, slot);
    ChartValue value{m, std::nullopt, "", ""};
    std::int64_t number = 0;
    const char* end = text.data() + text.size();
    // The text counts as a number only if from_chars used all of it. Text such as "12x" parses as
    // 12 but leaves a character over, so it is kept as a word.
    if (const auto [ptr, error] = std::from_chars(text.data(), end, number);
        error == std::errc() && ptr == end) {
      value.number = number;
    } else {
      value.word = text;
    }
    const MissionView view(&set, m);
    // The option's item must exist, as the result of Find is used without a test. This text, not
    // the number, is what the tooltip shows and what Series compares.
    value.shown = view.Find("General options", option.option->label)->shown;
    values.push_back(std::move(value));
  }
  return values;
}

// Starts from the option's own range, less the values at either end that are shown as names, and
// then widens it to take in every number present. A range of 0 to 10 in steps of 1 whose 0 has a
// name starts at 1; a stored 200 would stretch it to 1 to 200.
ChartScale ChartScaleOf(const NamedSlot& option, const std::vector<ChartValue>& values) {
  const OptionLine& line = *option.option;
  std::int64_t lowest = line.minimum;
  std::int64_t highest = line.maximum;
  while (lowest < highest && NameOfValue(option, static_cast<std::int32_t>(lowest))) lowest += line.step;
  while (highest > lowest && NameOfValue(option, static_cast<std::int32_t>(highest))) highest -= line.step;
  for (const ChartValue& value : values) {
    // Words are skipped because they are drawn off the scale.
    if (!value.number) continue;
    if (*value.number < lowest) lowest = *value.number;
    if (*value.number > highest) highest = *value.number;
  }
  // Keeps the span at 1 or more, since ChartY divides by it.
  if (highest == lowest) ++highest;
  return {lowest, highest};
}

double ChartX(int mission) {
  // Spreads the missions evenly: the first lies on the left edge and the last on the right, so
  // there is one gap fewer than there are missions. Of 25 missions, the 13th is halfway, at 12 /
  // 24.
  return kPlotLeft + (kPlotRight - kPlotLeft) * (mission - 1) / (kMissions - 1);
}

double ChartY(const ChartScale& scale, std::int64_t number) {
  // The scale's ends must differ, which ChartScaleOf ensures. SVG's y grows downward, so the
  // height is subtracted from the bottom: the lowest number lies on the bottom edge and the
  // highest on the top.
  const double span = static_cast<double>(scale.highest - scale.lowest);
  return kPlotBottom - (kPlotBottom - kPlotTop) * static_cast<double>(number - scale.lowest) / span;
}

std::string CampaignReport(const ReportRequest& request) {
  // The policy blocks every load and script and allows only inline styles, so all styling has to
  // stay in this style element and any script or outside image added later would not work.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\"" + Attribute("content", "quibchl " + std::string(Version())) +
      ">\n<title>Campaign " + HtmlEscaped(request.name) + "</title>\n<style>" + kStyle +
      AmountColours() + "</style>\n</head>\n<body>\n";
  html += Head(request);
  // Only this section needs the old campaign to exist; the others cope with a null one themselves.
  if (request.old) html += Changes(request);
  html += Overview(request) + Charts(request) + Weapons(request) + Texts(request);
  return html + "</main>\n</body>\n</html>\n";
}

}  // namespace quib
