/*
 * Tests the HTML report at three depths: the escaping, glyph and chart functions called directly,
 * whole pages from CampaignReport, and the report command run through RunToolbox on files in
 * memory. The page tests start from the default campaign, change a few slots or texts, and search
 * the page for exact pieces of markup, so a change in attribute order or spacing shows up here.
 * One command test holds the command's output equal to the page the local helper builds, which
 * ties the page tests to what a user gets. Tests share no state, so their order does not matter.
 */
#include "toolbox/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/memory_file_system.h"
#include "testing/memory_standard_input.h"
#include "testing/system_errors.h"
#include "toolbox/toolbox.h"

namespace quib {
namespace {

// A file's name as the page shows a line's name (Quoted): its quotes as character references.
std::string PageQuoted(std::string_view name) {
  // Replaces the two quote characters and nothing else, so it suits names without &, < or >, which
  // the page writes as references too.
  std::string page;
  for (const char c : Quoted(name)) {
    page += c == '\'' ? std::string("&#39;") : c == '"' ? std::string("&quot;") : std::string(1, c);
  }
  return page;
}

using ByteVector = std::vector<std::uint8_t>;

// Returned by value, so a test can change its campaign without touching another's.
ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

// A campaign's bytes are its file's contents, so this is what a test puts into the file system or
// standard input.
ByteVector BytesOf(const ChallengeSet& set) { return ByteVector(set.bytes.begin(), set.bytes.end()); }

// Writes neither padding nor a terminator: bytes of the field past the text keep their old values,
// and the text must fit the field. To replace "QUIBS 02" whole, "SECRET" needs two blanks after
// it, or "SECRET02" would stay.
void PutText(Bytes field, std::string_view text) {
  std::copy(text.begin(), text.end(), field.begin());
}

// The name comes already quoted, as ReportRequest wants it. The request only points at set and
// old, which therefore must live until CampaignReport returns. The fixed check line is the one a
// campaign without problems gets, so the defaults give the same page as the command run on
// camp.chl.
std::string Page(const ChallengeSet& set, const ChallengeSet* old = nullptr,
                 std::string name = Quoted("camp.chl")) {
  ReportRequest request;
  request.name = std::move(name);
  request.set = &set;
  request.check = {"no problems"};
  if (old) {
    request.old = old;
    request.old_name = Quoted("old.chl");
  }
  return CampaignReport(request);
}

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  // The search goes on one character after the last find, not after its end, so occurrences that
  // overlap would each be counted.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What no campaign may put into the page: bytes that are no UTF-8, control characters but the
// newline, markup it did not write.
void ExpectCleanPage(const std::string& page) {
  // The ASSERT lines end this function only; the calling test goes on. The check for length 0 must
  // come before the step forward, as adding 0 would loop forever.
  for (std::size_t at = 0; at < page.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(page, at, &code);
    ASSERT_NE(length, 0u) << "no UTF-8 at " << at;
    // Tests decoded characters, not bytes: the second byte of U+00D6 (C3 96) lies in 0x80..0x9F,
    // yet the character is printable and allowed.
    ASSERT_FALSE((code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F))
        << "control character " << static_cast<unsigned>(code) << " at " << at;
    at += length;
  }
  // HTML tag names ignore case, so the search runs on a lower-case copy; <SCRIPT would count as
  // well.
  std::string lower = page;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  EXPECT_EQ(lower.find("<script"), std::string::npos);
  EXPECT_EQ(lower.find("</script"), std::string::npos);
  EXPECT_EQ(lower.find("<img"), std::string::npos);
  EXPECT_EQ(lower.find("<iframe"), std::string::npos);
  EXPECT_EQ(lower.find("href=\"http"), std::string::npos);
  EXPECT_EQ(lower.find("url(http"), std::string::npos);
  // The page has one style block of its own. A second closing tag could only come from a text, and
  // would end the block early or stand loose in the page.
  EXPECT_EQ(Count(page, "<style>"), 1u);
  EXPECT_EQ(Count(page, "</style>"), 1u);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // page begins with the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  // Eight characters are "</html>" and its newline: nothing may follow the closing tag.
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

TEST(HtmlEscapedTest, MarkupCharactersControlBytesAndBytesThatAreNoText) {
  const struct {
    // A std::string rather than a char pointer, so the case that begins with a NUL byte can carry
    // its length of 8. The case "&lt;" shows that text which already looks escaped is escaped
    // again, and so is displayed as it was typed.
    std::string text;
    std::string escaped;
  } cases[] = {
      {"QUIBS 01", "QUIBS 01"},
      {"a<b", "a&lt;b"},
      {"R&D", "R&amp;D"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it&#39;s"},
      {"</script><script>x()</script>", "&lt;/script&gt;&lt;script&gt;x()&lt;/script&gt;"},
      {"&lt;", "&amp;lt;"},
      {"line\nnext", "line\nnext"},
      {std::string("\x00\x01\x1b[2J\t\r", 8), "\\x00\\x01\\x1B[2J\\x09\\x0D"},
      {"\x7f", "\\x7F"},
      {"\xc2\x85", "\\xC2\\x85"},      // NEL, a C1 control
      {"\xff\xfe", "\\xFF\\xFE"},      // no UTF-8
      {"\xc3", "\\xC3"},               // cut short
      {"\xc0\xbc", "\\xC0\\xBC"},      // an overlong '<'
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"GR\xc3\x96SSE \xe2\x98\xba", "GR\xc3\x96SSE \xe2\x98\xba"},  // printable UTF-8 stays
      {"\xc2\xa0", "\xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEscaped(c.text), c.escaped) << c.escaped;
}

TEST(GlyphTextTest, EveryByteIsItsScreenGlyph) {
  const ByteVector bytes = {0x00, 0x01, 0x1B, 'A', '<', 0x7F, 0x99, 0xDB, 0xFF};
  // The expected text is split before "A" because a hex escape takes every hex digit after it:
  // "\x90A" would be read as one escape. The '<' comes out bare, as escaping is left to
  // HtmlEscaped, and 0x00 gives a plain blank where 0xFF gives the no-break space U+00A0.
  EXPECT_EQ(GlyphText(bytes),
            " \xe2\x98\xba\xe2\x86\x90" "A<\xe2\x8c\x82\xc3\x96\xe2\x96\x88\xc2\xa0");
}

// Texts holding markup, quotes, control bytes and bytes of every value still make a clean page,
// the texts shown as glyphs, escaped.
TEST(ReportPageTest, NothingInACampaignOrANameReachesTheMarkup) {
  ChallengeSet set = DefaultSet();
  PutText(MissionLine(set, 1, 3), "</script><script>alert(1)");
  // Eight characters, the last a blank; the cell expected below ends without it, as the table
  // drops trailing blanks.
  PutText(Password(set, 2), "<&\"'>\x01\x1b ");
  PutText(TeamFieldBytes(set, 3, TeamField::TeamName), "</style>");
  PutText(CongratsLine(set, 2), "<!-- ]]> <svg onload=x>");
  MissionLine(set, 4, 1).back() = 'A';  // a terminator that is not NUL
  // The name is handed over without Quoted, so the page has to escape it by itself. Its byte 0xFF
  // is expected as \xFF, where the same byte in a campaign text would be a glyph.
  const std::string page = Page(set, nullptr, "'<b>\xff.chl'");
  ExpectCleanPage(page);
  EXPECT_NE(page.find("&lt;/script&gt;&lt;script&gt;alert(1)"), std::string::npos);
  // The password's cell: the glyphs of 0x01 (U+263A) and 0x1B (U+2190) escaped no further.
  EXPECT_NE(page.find("<td class=\"t password\">&lt;&amp;&quot;&#39;&gt;\xe2\x98\xba\xe2\x86\x90</td>"),
            std::string::npos);
  EXPECT_NE(page.find("&lt;/style&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;!-- ]]&gt; &lt;svg onload=x&gt;"), std::string::npos);
  EXPECT_NE(page.find("<title>Campaign &#39;&lt;b&gt;\\xFF.chl&#39;</title>"), std::string::npos);

  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& b : set.bytes) b = static_cast<std::uint8_t>(random());
  // Comparing the campaign with itself also takes the random bytes through the code that draws the
  // old campaign.
  ExpectCleanPage(Page(set, &set));
}

TEST(ReportPageTest, TheOverviewHasTheScreensWordsAndShowsOddValuesAsShowDoes) {
  ChallengeSet set = DefaultSet();
  // SetSlot takes the mission, the slot and the value. In these tests slot 12 is Move Time, 18 CPU
  // Controller, 29 Mine Delay, 38 Sheep and 49 Points.
  SetSlot(set, 1, 12, 70);      // Move Time INFINITE
  SetSlot(set, 2, 12, 30);
  SetSlot(set, 3, 18, 2);       // CPU Controller POOR
  SetSlot(set, 4, 29, 4);       // Mine Delay RANDOM
  SetSlot(set, 5, 29, 0);       // Mine Delay OFF
  SetSlot(set, 6, 18, 65543);   // a controller of 7 in its low 16 bits
  SetSlot(set, 7, 49, 20000);   // points outside the range
  const std::string page = Page(set);
  EXPECT_EQ(Count(page, "<tr><th scope=\"row\" class=\"mission\">"), 2u * kMissions);
  EXPECT_NE(page.find("<td class=\"n move-time\">INFINITE</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n move-time\">30</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n cpu-controller\">POOR</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n mine-delay\">RANDOM</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n mine-delay\">OFF</td>"), std::string::npos);
  // 65543 is 65536 + 7. The game value is the low 16 bits, shown first, and the whole number
  // follows in brackets because the two differ. 20000 fits in 16 bits, so it stands alone though
  // it is out of range.
  EXPECT_NE(page.find("<td class=\"n cpu-controller\">7 (65543)</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n points\">20000</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"t password\">QUIBS 01</td>"), std::string::npos);
  // Without an old campaign the page must carry none of the comparison's marks: no changed class,
  // no old points, no list of changes.
  EXPECT_EQ(page.find(" changed\""), std::string::npos);
  EXPECT_EQ(page.find("pt old"), std::string::npos);
  EXPECT_EQ(page.find("id=\"changes\""), std::string::npos);
}

TEST(ChartTest, ThePointsAndWordsOnTheChartsOwnScale) {
  // 24 steps span 290 - 56 = 234 units, so a mission is 9.75 wide and mission 13 lies at 56 + 12 *
  // 9.75 = 173. These values are exact in binary, which is why plain equality is enough.
  EXPECT_EQ(ChartX(1), kPlotLeft);
  EXPECT_EQ(ChartX(25), kPlotRight);
  EXPECT_EQ(ChartX(13), (kPlotLeft + kPlotRight) / 2);
  const ChartScale points{500, 10000};
  EXPECT_EQ(ChartY(points, 500), kPlotBottom);
  EXPECT_EQ(ChartY(points, 10000), kPlotTop);
  // 5250 is halfway between 500 and 10000, so y is (30 + 108) / 2 = 69. SVG's y grows downwards,
  // so larger numbers have smaller y.
  EXPECT_EQ(ChartY(points, 5250), (kPlotTop + kPlotBottom) / 2);
  EXPECT_EQ(ChartY(ChartScale{0, 4}, 1), kPlotBottom - (kPlotBottom - kPlotTop) / 4);
  EXPECT_LT(kWordY, kPlotTop);  // above the top

  std::vector<std::string> names;
  for (const NamedSlot* option : ChartedOptions()) names.push_back(option->name);
  // The order matters beyond this check: the code below picks Points and Move Time by their
  // places, 0 and 5.
  EXPECT_EQ(names, (std::vector<std::string>{"Points", "CPU Energy", "Human Energy",
                                             "Number Human Quibs", "Number CPU Quibs", "Move Time",
                                             "Mines On Landscape"}));

  ChallengeSet set = DefaultSet();
  // Gives every mission the same known numbers, so that the scales and positions below depend only
  // on the slots set afterwards.
  for (int m = 1; m <= kMissions; ++m) {
    SetSlot(set, m, 12, 40);
    SetSlot(set, m, 49, 1000);
  }
  SetSlot(set, 3, 12, 70);
  // 65556 is 65536 + 20; the chart takes 20, while the shown text keeps both numbers.
  SetSlot(set, 4, 12, 65556);  // 20 in the low 16 bits
  // The vector is a temporary, but the reference binds to the option its pointer leads to, so it
  // stays good only as long as the options outlive the vector.
  const NamedSlot& move_time = *ChartedOptions()[5];
  const NamedSlot& points_option = *ChartedOptions()[0];
  const std::vector<ChartValue> values = ChartValues(set, move_time);
  // An ASSERT, because the lines below index the vector. Mission m is at index m - 1, so values[2]
  // is mission 3.
  ASSERT_EQ(values.size(), 25u);
  EXPECT_FALSE(values[2].number.has_value());
  EXPECT_EQ(values[2].word, "INFINITE");
  EXPECT_EQ(values[3].number, 20);
  EXPECT_EQ(values[3].shown, "20 (65556)");
  EXPECT_EQ(values[0].number, 40);
  // Move Time's numbers are 20..60: 70 is its word.
  const ChartScale move_scale = ChartScaleOf(move_time, values);
  EXPECT_EQ(move_scale.lowest, 20);
  EXPECT_EQ(move_scale.highest, 60);
  // All points are 1000 here, yet the scale is the editor's whole range: values can widen a scale
  // but not narrow it.
  const ChartScale points_scale = ChartScaleOf(points_option, ChartValues(set, points_option));
  EXPECT_EQ(points_scale.lowest, 500);
  EXPECT_EQ(points_scale.highest, 10000);
  // One value on each side of 500..10000, so both ends must move. Both are set back to 1000 before
  // the page is made, as on a scale of -50..20000 the heights expected there would be wrong.
  SetSlot(set, 9, 49, 20000);
  SetSlot(set, 10, 49, -50);
  const ChartScale wide = ChartScaleOf(points_option, ChartValues(set, points_option));
  EXPECT_EQ(wide.lowest, -50);
  EXPECT_EQ(wide.highest, 20000);

  // In the page: Move Time's point of mission 1 (40, the middle of 20..60) at y 69, x 56;
  // mission 3's INFINITE on the word line above the top.
  SetSlot(set, 9, 49, 1000);
  SetSlot(set, 10, 49, 1000);
  const std::string page = Page(set);
  EXPECT_NE(page.find("<circle class=\"pt\" cx=\"56\" cy=\"69\" r=\"2.4\" data-mission=\"1\" "
                      "data-value=\"40\"><title>mission 1: 40</title></circle>"),
            std::string::npos);
  // Mission 3 lies at 56 + 2 * 9.75 = 75.5. A word has no height on the scale, so its point takes
  // kWordY, 14.
  EXPECT_NE(page.find("<circle class=\"pt word\" cx=\"75.5\" cy=\"14\" r=\"3.4\" "
                      "data-mission=\"3\" data-value=\"INFINITE\"><title>mission 3: INFINITE"),
            std::string::npos);
  // Points 1000 on 500..10000: 108 - 78 * 500 / 9500.
  EXPECT_NE(page.find("cy=\"103.9\" r=\"2.4\" data-mission=\"1\" data-value=\"1000\""),
            std::string::npos);
  // The class is left without its closing quote so that word points count too: each of the 7
  // charts has a point for each of the 25 missions, 175 in all.
  EXPECT_EQ(Count(page, "<circle class=\"pt"), 7u * kMissions);
  EXPECT_EQ(Count(page, "<svg id=\"chart-"), 7u);
  EXPECT_EQ(Count(page, "<rect class=\"cell "), 16u * kMissions + 9u);  // the grid and its legend
}

TEST(ReportPageTest, AgainstMarksWhatDiffersAndListsItInDiffsWords) {
  ChallengeSet old = DefaultSet();
  SetSlot(old, 3, 49, 1000);
  for (int m = 1; m <= kMissions; ++m) SetSlot(old, m, 12, 40);  // Move Time
  for (int m = 1; m <= kMissions; ++m) SetSlot(old, m, 38, 5);   // Sheep
  // Copied after old is complete, so the five edits that follow are the only differences and the
  // count of 5 below is exact.
  ChallengeSet set = old;
  SetSlot(set, 3, 49, 7500);
  PutText(Password(set, 2), "SECRET  ");
  SetSlot(set, 4, 38, 12);
  SetSlot(set, 5, 12, 70);  // to INFINITE
  PutText(CongratsLine(set, 3), "WELL DONE");
  const std::string page = Page(set, &old);
  ExpectCleanPage(page);
  EXPECT_NE(page.find("<section id=\"changes\">"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"change-count\">5 fields differ</p>"), std::string::npos);
  // The arrow's > is escaped like any other text. Password values in this list are quoted and lose
  // their trailing blanks.
  EXPECT_NE(page.find("<li>mission 3: Points................1 : 1000 -&gt; 7500</li>"),
            std::string::npos);
  EXPECT_NE(page.find("<li>mission 2: Password.......... P : &quot;QUIBS 02&quot; -&gt; "
                      "&quot;SECRET&quot;</li>"),
            std::string::npos);
  EXPECT_LT(page.find("id=\"changes\""), page.find("id=\"overview\""));  // heads the page
  EXPECT_NE(page.find("<td class=\"n points changed\">7500<span class=\"was\"> (was 1000)</span></td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"t password changed\">SECRET<span class=\"was\"> (was QUIBS 02)</span></td>"),
            std::string::npos);
  EXPECT_EQ(Count(page, "<td class=\"t password changed\""), 1u);
  // The cells of points, password, sheep and move time; the password and the congratulations
  // line on their screens.
  EXPECT_EQ(Count(page, " changed\">"), 6u);
  EXPECT_EQ(Count(page, "<span class=\"field changed\">"), 2u);
  // On the screen the field keeps its full nine characters, unlike the trimmed table cell. The
  // line below is indented so that the old password starts in the same column as the new one: 19
  // blanks and "was " fill the 23 characters of the label.
  EXPECT_NE(page.find("Password.......... P : <span class=\"field changed\">SECRET   </span>\n"
                      "<span class=\"was\">                   was QUIBS 02 </span>\n"),
            std::string::npos);
  // The cell's class carries the amount, here the 12 Sheep of mission 4.
  EXPECT_EQ(Count(page, "<rect class=\"cell a12 changed\" "), 1u);
  // The old campaign as a second series on every chart; the changed points marked.
  EXPECT_EQ(Count(page, "<circle class=\"pt old"), 7u * kMissions);
  EXPECT_EQ(Count(page, "<polyline class=\"line old\""), 7u);
  // Mission 5's INFINITE breaks the Move Time line into missions 1..4 and 6..25. The old campaign
  // has no word there, so its seven lines stay whole.
  EXPECT_EQ(Count(page, "<polyline class=\"line\""), 7u + 1u);  // Move Time's split by its word
  // Mission 5 lies at 56 + 4 * 9.75 = 95.
  EXPECT_NE(page.find("class=\"pt word changed\" cx=\"95\" cy=\"14\""), std::string::npos);
  // Mission 5's changed point has the class "pt word changed" and so is not counted here, and
  // Sheep has no chart.
  EXPECT_EQ(Count(page, "class=\"pt changed\""), 1u);  // points of mission 3

  const std::string same = Page(set, &set);
  EXPECT_NE(same.find("<p class=\"change-count\">no differences</p>"), std::string::npos);
  EXPECT_EQ(same.find(" changed\""), std::string::npos);
}

// Runs the command against files, standard input and output held in memory. Each test gets a fresh
// fixture, so files last from one Run to the next within a test but not beyond it.
class ReportCommandTest : public ::testing::Test {
 protected:
  // Empties out and err first, so checks after a Run see that run's output alone; a text needed
  // later has to be copied before the next Run. The arguments start at the command's name, without
  // the program's.
  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    return ExitStatus(RunToolbox(fs, in, args, &out, &err));
  }
  std::string FileText(const std::string& path) {
    const ByteVector bytes = fs.Contents(path);
    return std::string(bytes.begin(), bytes.end());
  }

  MemoryFileSystem fs;
  MemoryStandardInput in;
  std::string out;
  std::string err;
};

TEST_F(ReportCommandTest, WritesToStandardOutputOrAFileReplacedOnlyWithForce) {
  fs.AddFile("camp.chl", BytesOf(DefaultSet()));
  EXPECT_EQ(Run({"report", "camp.chl"}), 0);
  EXPECT_EQ(err, "");
  const std::string page = out;
  // Holds the command and the Page helper to the same bytes, which is why the helper's default
  // name and check line must fit a clean camp.chl.
  EXPECT_EQ(page, Page(DefaultSet()));
  EXPECT_EQ(Run({"report", "camp.chl", "-"}), 0);
  EXPECT_EQ(out, page);

  EXPECT_EQ(Run({"report", "camp.chl", "camp.html"}), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(FileText("camp.html"), page);

  fs.AddFile("mine.html", ByteVector{'k', 'e', 'e', 'p'});
  // Without --force an existing file is refused and its bytes stay as they were; the same
  // arguments with --force then replace it.
  EXPECT_EQ(Run({"report", "camp.chl", "mine.html"}), 1);
  EXPECT_EQ(err, "quibchl: " + Quoted("mine.html") + " exists; give --force to replace it\n");
  EXPECT_EQ(FileText("mine.html"), "keep");
  EXPECT_EQ(Run({"report", "--force", "camp.chl", "mine.html"}), 0);
  EXPECT_EQ(FileText("mine.html"), page);

  // The campaign from standard input.
  in.bytes = BytesOf(DefaultSet());
  // As the campaign, "-" means standard input; as the second name, above, it means standard
  // output. The title then has no quotes, as no file is named.
  EXPECT_EQ(Run({"report", "-"}), 0);
  EXPECT_NE(out.find("<title>Campaign standard input</title>"), std::string::npos);
}

TEST_F(ReportCommandTest, TheHeadCarriesChecksResultAndAgainstReadsTheOldCampaign) {
  ChallengeSet set = DefaultSet();
  // 20000 lies outside 500..10000, which gives check its one problem. The report still exits with
  // 0: problems in a campaign are part of the page, not a failure of the command.
  SetSlot(set, 3, 49, 20000);
  fs.AddFile("camp.chl", BytesOf(set));
  fs.AddFile("old.chl", BytesOf(DefaultSet()));
  EXPECT_EQ(Run({"report", "--against", "old.chl", "camp.chl"}), 0);
  EXPECT_NE(out.find("<p class=\"check-result\">quibchl check: 1 problem</p>"), std::string::npos);
  EXPECT_NE(out.find("<li>mission 3: Points................1 : 20000 is outside 500..10000</li>"),
            std::string::npos);
  EXPECT_NE(out.find("Changes from " + PageQuoted("old.chl")), std::string::npos);
  EXPECT_NE(out.find("<td class=\"n points changed\">20000"), std::string::npos);
  // The other spelling of the option, with an equals sign. The same file may be both the campaign
  // and the one it is compared with.
  EXPECT_EQ(Run({"report", "--against=old.chl", "old.chl"}), 0);
  EXPECT_NE(out.find("quibchl check: no problems"), std::string::npos);
  EXPECT_NE(out.find("no differences"), std::string::npos);

  // A longer file is reported as check and show report it.
  ByteVector longer = BytesOf(DefaultSet());
  // 15105 + 10 = 15115 bytes. A file too long is still reported, with a message on standard error
  // and status 0, whereas a short one is refused.
  longer.resize(kChallengeSetSize + 10, 'x');
  fs.AddFile("long.chl", longer);
  EXPECT_EQ(Run({"report", "long.chl"}), 0);
  EXPECT_NE(err.find("quibchl: "), std::string::npos);
  EXPECT_NE(out.find("<li>" + PageQuoted("long.chl") +
                     " holds 15115 bytes: quibtask reads its first 15105, quibpatch refuses "
                     "it</li>"),
            std::string::npos);
}

TEST(ReportHeadTest, ListsTheFirstHundredProblemsThenCountsTheRest) {
  const ChallengeSet set = DefaultSet();
  ReportRequest request;
  request.name = Quoted("camp.chl");
  request.set = &set;
  // 102 problems and then the count line, which must come last: it is not a problem and is not
  // listed as one. With 100 listed, 102 - 100 = 2 are left for the "more" line.
  for (int i = 1; i <= 102; ++i) request.check.push_back("problem " + std::to_string(i));
  request.check.push_back("102 problems");
  std::string page = CampaignReport(request);
  EXPECT_NE(page.find("<li>problem 100</li>"), std::string::npos);
  EXPECT_EQ(page.find("<li>problem 101</li>"), std::string::npos);
  EXPECT_NE(page.find("<li class=\"more\">and 2 more: quibchl check " + PageQuoted("camp.chl") +
                      " lists them all</li>"),
            std::string::npos);

  // At exactly a hundred, every one is listed and nothing is counted.
  request.check.erase(request.check.begin() + 100, request.check.end() - 1);
  // By now problems 101 and 102 are gone and check holds 101 lines: a hundred problems and the
  // count line. Counting that last line as a problem would wrongly bring the "more" line back.
  page = CampaignReport(request);
  EXPECT_NE(page.find("<li>problem 100</li>"), std::string::npos);
  EXPECT_EQ(page.find("class=\"more\""), std::string::npos);
}

TEST_F(ReportCommandTest, ErrorsAreTheOtherCommandsLines) {
  fs.AddFile("camp.chl", BytesOf(DefaultSet()));
  fs.AddFile("short.chl", ByteVector(100, 0));
  // Each case gives the whole of standard error, so wording and line order are both fixed. The
  // files a, b and c do not exist, yet the usage error is expected: arguments are checked before a
  // file is opened.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"report"}, 1,
       "quibchl: usage: quibchl report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]\n"
       "quibchl: Try 'quibchl report --help'.\n"},
      {{"report", "a", "b", "c"}, 1,
       "quibchl: usage: quibchl report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]\n"
       "quibchl: Try 'quibchl report --help'.\n"},
      {{"report", "gone.chl"}, 1, "quibchl: " + Quoted("gone.chl") + " not found\n"},
      {{"report", "short.chl"}, 1,
       "quibchl: " + Quoted("short.chl") + " is not a challenge file: it holds 100 bytes, not "
       "15105\n"},
      {{"report", "--against", "gone.chl", "camp.chl"}, 1, "quibchl: " + Quoted("gone.chl") +
       " not found\n"},
      {{"report", "camp.chl", "--against"}, 1,
       "quibchl: --against needs a file\n"
       "quibchl: usage: quibchl report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]\n"
       "quibchl: Try 'quibchl report --help'.\n"},
      {{"report", "--against=a", "--against=b", "camp.chl"}, 1,
       "quibchl: --against is given more than once\n"
       "quibchl: usage: quibchl report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]\n"
       "quibchl: Try 'quibchl report --help'.\n"},
      {{"report", "--mission", "3", "camp.chl"}, 1,
       "quibchl: unknown option '--mission'\n"
       "quibchl: usage: quibchl report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]\n"
       "quibchl: Try 'quibchl report --help'.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args.size();
    EXPECT_EQ(err, c.err);
    // A failed command writes nothing to standard output, so a redirected page is not left half
    // written.
    EXPECT_EQ(out, "");
  }
  // The page is never written over the campaign it reads, --force or not.
  EXPECT_EQ(Run({"report", "--force", "camp.chl", "camp.chl"}), 1);
  // The status alone would not show whether the file had been touched, so its bytes are compared
  // as well.
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(DefaultSet()));
  EXPECT_EQ(Run({"report", "--force", "--against", "camp.chl", "short.chl", "camp.chl"}), 1);

  // A failing write is a file error, nothing left at the name.
  fs.fault = Inject({FileOp::kWrite, 28, [](const std::string&) { return true; }, 1, 1000});
  EXPECT_NE(Run({"report", "camp.chl", "out.html"}), 0);
  // The message has to name the output, which is the file that failed, not the campaign.
  EXPECT_NE(err.find(Quoted("out.html")), std::string::npos);
  EXPECT_FALSE(fs.Exists("out.html"));
}

TEST_F(ReportCommandTest, IsInTheCommandList) {
  EXPECT_EQ(Run({"--help"}), 0);
  // The newline and two blanks in front tie the match to a whole line of the list, not to the word
  // somewhere in a sentence.
  EXPECT_NE(out.find("\n  report   write a campaign as one HTML page\n"), std::string::npos);
  EXPECT_EQ(Run({"report", "--help"}), 0);
  // Asked for help, the command prints the usage on standard output and exits with 0; as an error
  // the same usage goes to standard error with status 1.
  EXPECT_EQ(out.rfind("Usage: quibchl report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]\n", 0),
            0u);
}

}  // namespace
}  // namespace quib
