// Any campaign and any names through quibchl report, alone and with --against, on an in-memory
// file layer. The page is well-formed markup of the report's fixed skeleton, whatever the
// bytes: only its own elements, each with only its own attributes, every value quoted; the
// same landmarks (ids, in order) and the same counts of rows, screens, grid cells and chart
// points; text and values that hold no < > or raw &, no control character but newline, and
// no byte that is no UTF-8 (each byte of the data reaches the page escaped). The page stays
// under 200 KB for a campaign the editor could have written (check finds nothing) alone, and
// under kAnyPage for any bytes: with --against, even against itself, a campaign the editor
// could write goes past 200 KB (its texts all quotation marks: 213 KB).
//
// Input: byte 0 chooses (bit 0: --against; bit 1: the campaign file 15106 to 30209 bytes, its
// size from byte 3; bit 2: the campaign is the default one with the data's bytes as edits,
// else the data repeated; bit 3: the old campaign is the default one; else bit 4: the data
// repeated from byte 4 on, else the campaign with byte 4's count of edits); bytes 1 and 2 are
// the lengths of the two names (at most 63 each), which follow; the rest is the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "challenge/default_set.h"
#include "testing/memory_file_system.h"
#include "tests/fuzz/require.h"
#include "toolbox/check.h"
#include "toolbox/toolbox.h"

namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::size_t kCampaignSize = 15105;
// The most any page takes: the largest seen is some 610 KB (a campaign of quotation marks
// against one of ampersands); past this, the page grows with something it should not.
constexpr std::size_t kAnyPage = 768 * 1024;
constexpr std::size_t kEditorsPage = 200 * 1024;

// The page's elements and the attributes each may carry, as the report writes them.
const std::vector<std::pair<std::string_view, std::set<std::string_view>>>& Elements() {
  static const std::vector<std::pair<std::string_view, std::set<std::string_view>>> elements = {
      {"html", {"lang"}},
      {"head", {}},
      {"meta", {"charset", "http-equiv", "content", "name"}},
      {"title", {}},
      {"style", {}},
      {"body", {}},
      {"header", {}},
      {"main", {}},
      {"h1", {}},
      {"h2", {}},
      {"h3", {}},
      {"p", {"class"}},
      {"section", {"id"}},
      {"ul", {"class"}},
      {"ol", {"class"}},
      {"li", {"class"}},
      {"code", {}},
      {"div", {"class"}},
      {"table", {"id"}},
      {"caption", {"class"}},
      {"thead", {}},
      {"tbody", {}},
      {"tr", {}},
      {"th", {"scope", "class"}},
      {"td", {"class"}},
      {"a", {"href"}},
      {"span", {"class"}},
      {"pre", {"class"}},
      {"figure", {}},
      {"figcaption", {"id"}},
      {"svg",
       {"id", "class", "viewBox", "width", "height", "role", "aria-labelledby", "aria-hidden",
        "data-lowest", "data-highest", "data-top", "data-bottom", "data-word-y"}},
      {"defs", {}},
      {"pattern", {"id", "width", "height", "patternUnits"}},
      {"rect", {"class", "x", "y", "width", "height", "fill", "data-mission", "data-value"}},
      {"path", {"class", "d", "stroke", "stroke-width"}},
      {"line", {"class", "x1", "x2", "y1", "y2"}},
      {"polyline", {"class", "points"}},
      {"circle", {"class", "cx", "cy", "r", "data-mission", "data-value"}},
      {"text", {"x", "y", "text-anchor"}},
      {"g", {"data-weapon"}},
  };
  return elements;
}

const std::set<std::string_view>* AttributesOf(std::string_view element) {
  for (const auto& [name, attributes] : Elements()) {
    if (name == element) return &attributes;
  }
  return nullptr;
}

// The landmarks of the page, in order: every id it gives.
std::vector<std::string> ExpectedIds(bool against) {
  std::vector<std::string> ids = {"check"};
  if (against) ids.push_back("changes");
  ids.insert(ids.end(), {"overview-section", "overview", "charts"});
  for (const char* chart : {"points", "cpu-energy", "human-energy", "number-human-quibs",
                            "number-cpu-quibs", "move-time", "mines-on-landscape"}) {
    ids.push_back(std::string("chart-") + chart);
    ids.push_back(std::string("chart-") + chart + "-caption");
  }
  ids.insert(ids.end(), {"weapons", "weapon-grid", "hatch", "cross", "weapon-grid-caption",
                         "weapon-legend", "weapons-table", "texts"});
  for (int m = 1; m <= 25; ++m) ids.push_back("mission-" + std::to_string(m));
  ids.push_back("congratulations");
  return ids;
}

// The length of the UTF-8 sequence at text[at] (1 to 4), or 0 where none starts.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;  // a C1 control
  return length;
}

// Text or a quoted value as the page holds it: UTF-8, no control character but newline, no
// < > or " and & only as one of the five references the report writes.
bool Escaped(std::string_view text) {
  constexpr std::string_view kReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '<' || c == '>' || c == '"' || c == 0x7F ||
        (static_cast<std::uint8_t>(c) < 0x20 && c != '\n')) {
      return false;
    }
    if (c == '&') {
      const std::string_view here = text.substr(at);
      const auto found = std::find_if(std::begin(kReferences), std::end(kReferences),
                                      [&](std::string_view r) { return here.starts_with(r); });
      if (found == std::end(kReferences)) return false;
      at += found->size();
      continue;
    }
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool NameCharacter(char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (!first && ((c >= '0' && c <= '9') || c == '-'));
}

// What the walk over a page counts.
struct Skeleton {
  std::vector<std::string> ids;
  std::size_t rows = 0;         // <tr>
  std::size_t weapons = 0;      // <g data-weapon>
  std::size_t screens = 0;      // <pre class="screen">
  std::size_t grid_cells = 0;   // <rect data-mission>
  std::size_t points = 0;       // <circle data-mission>
  std::size_t sections = 0;
  std::string style;
};

// Walks the page as markup, requiring each rule of the top of this file but the counts,
// which it returns.
Skeleton Walk(std::string_view page) {
  Skeleton skeleton;
  constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
  Require(page.starts_with(kDoctype), "the page starts with its doctype");
  std::vector<std::string> open;
  std::size_t at = kDoctype.size();
  while (at < page.size()) {
    if (page[at] != '<') {
      const std::size_t end = std::min(page.find('<', at), page.size());
      Require(Escaped(page.substr(at, end - at)), "text with markup or a byte unescaped");
      at = end;
      continue;
    }
    if (page.substr(at).starts_with("</")) {
      std::size_t end = at + 2;
      while (end < page.size() && NameCharacter(page[end], end == at + 2)) ++end;
      Require(end < page.size() && page[end] == '>', "an end tag that does not close");
      const std::string name(page.substr(at + 2, end - at - 2));
      Require(!open.empty() && open.back() == name, "an end tag that closes another element");
      open.pop_back();
      at = end + 1;
      continue;
    }
    std::size_t end = at + 1;
    while (end < page.size() && NameCharacter(page[end], end == at + 1)) ++end;
    const std::string name(page.substr(at + 1, end - at - 1));
    const std::set<std::string_view>* allowed = AttributesOf(name);
    Require(allowed != nullptr, "an element the report does not write");
    std::string id;
    std::set<std::string> given;
    bool has_mission = false;
    for (;;) {
      Require(end < page.size(), "a tag that does not end");
      if (page[end] == '>' || page.substr(end).starts_with("/>")) break;
      Require(page[end] == ' ', "attributes not parted by one space");
      std::size_t name_end = end + 1;
      while (name_end < page.size() && NameCharacter(page[name_end], name_end == end + 1)) {
        ++name_end;
      }
      const std::string attribute(page.substr(end + 1, name_end - end - 1));
      Require(allowed->count(attribute) == 1, "an attribute the element does not carry");
      Require(given.insert(attribute).second, "an attribute given twice");
      Require(page.substr(name_end).starts_with("=\""), "an attribute value not quoted");
      const std::size_t value_end = page.find('"', name_end + 2);
      Require(value_end != std::string_view::npos, "an attribute value that does not end");
      const std::string_view value = page.substr(name_end + 2, value_end - name_end - 2);
      Require(Escaped(value), "an attribute value with markup or a byte unescaped");
      if (attribute == "id") id = value;
      if (attribute == "class") {
        for (char c : value) {
          Require((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ' ',
                  "a class of something else than the page's own names");
        }
      }
      if (attribute == "data-mission") {
        has_mission = true;
        const int mission = value.size() <= 2 ? std::atoi(std::string(value).c_str()) : 0;
        Require(mission >= 1 && mission <= 25 && std::to_string(mission) == value,
                "a mission number out of 1 to 25");
      }
      if (attribute == "class" && name == "pre") skeleton.screens += value == "screen";
      end = value_end + 1;
    }
    const bool closed = page[end] == '/';
    at = end + (closed ? 2 : 1);
    if (!id.empty()) skeleton.ids.push_back(id);
    skeleton.rows += name == "tr";
    skeleton.weapons += name == "g";
    skeleton.sections += name == "section";
    if (has_mission) {
      skeleton.grid_cells += name == "rect";
      skeleton.points += name == "circle";
    }
    if (closed || name == "meta") continue;
    if (name == "style") {
      const std::size_t style_end = page.find("</style>", at);
      Require(style_end != std::string_view::npos, "a style that does not end");
      skeleton.style = page.substr(at, style_end - at);
      Require(skeleton.style.find('<') == std::string::npos, "markup in the style");
      at = style_end;
    }
    open.push_back(name);
  }
  Require(open.empty(), "elements left open at the end of the page");
  return skeleton;
}

// A name for a file in the current folder from any bytes: a slash or a NUL as '_', a leading
// '-' behind "./" (never an option, never standard input), and never empty, "." or "..".
std::string FileName(std::string_view bytes, std::string_view fallback) {
  std::string name(bytes);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name += fallback;
  if (name.front() == '-') name = "./" + name;
  return name;
}

// Whether check finds nothing in the campaign: one the editor could have written.
bool EditorsCampaign(const ByteVector& file) {
  quib::ChallengeSet set;
  std::copy_n(file.begin(), kCampaignSize, set.bytes.begin());
  return quib::CheckCampaignFile("c", file.size(), set).empty();
}

// The default campaign with edits: each pair of bytes of data (a position, a value).
ByteVector Edited(std::span<const std::uint8_t> data, std::size_t count) {
  quib::ChallengeSet set;
  quib::FillDefaultChallengeSet(set);
  ByteVector bytes(set.bytes.begin(), set.bytes.end());
  for (std::size_t i = 0; i + 2 < data.size() && i / 3 < count; i += 3) {
    bytes[(data[i] | (data[i + 1] << 8)) % kCampaignSize] = data[i + 2];
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const bool against = flags & 1;
  const std::size_t name_size = data[1] % 64;
  const std::size_t old_name_size = data[2] % 64;
  if (size < 5 + name_size + old_name_size) return 0;
  const std::string_view names(reinterpret_cast<const char*>(data) + 5, name_size + old_name_size);
  const std::string name = FileName(names.substr(0, name_size), "c.chl");
  std::string old_name = FileName(names.substr(name_size), "old.chl");
  if (old_name == name) old_name += "~";
  const std::span<const std::uint8_t> rest(data + 5 + name_size + old_name_size,
                                           size - 5 - name_size - old_name_size);

  const std::size_t file_size = (flags & 2) ? kCampaignSize + 1 + data[3] * 59 : kCampaignSize;
  ByteVector file(file_size);
  if (flags & 4) {
    const ByteVector edited = Edited(rest, SIZE_MAX);
    std::copy(edited.begin(), edited.end(), file.begin());
  } else {
    for (std::size_t i = 0; i < file.size() && !rest.empty(); ++i) file[i] = rest[i % rest.size()];
  }
  ByteVector old;
  if (flags & 8) {
    old = Edited({}, 0);
  } else if (flags & 16) {
    old.resize(kCampaignSize);
    for (std::size_t i = 0; i < old.size() && !rest.empty(); ++i) {
      old[i] = rest[(i + data[4]) % rest.size()];
    }
  } else {
    old.assign(file.begin(), file.begin() + kCampaignSize);
    for (std::size_t i = 0; i < data[4] && !rest.empty(); ++i) {
      old[(i * 7919 + data[3]) % kCampaignSize] = rest[(i * 31) % rest.size()];
    }
  }

  quib::MemoryFileSystem fs;
  fs.AddFile(name, file);
  std::vector<std::string> args = {"report", name};
  if (against) {
    fs.AddFile(old_name, old);
    args = {"report", "--against", old_name, name};
  }
  std::string out;
  std::string err;
  const quib::Status status = quib::RunToolbox(fs, args, &out, &err);
  Require(status.ok(), "a report of a campaign file refused or failed");
  const Skeleton skeleton = Walk(out);

  Require(skeleton.ids == ExpectedIds(against), "the page's landmarks, in order");
  // check, overview, charts, weapons, texts, each mission's texts, the congratulations.
  Require(skeleton.sections == 6 + 25 + (against ? 1 : 0), "the sections of the page");
  Require(skeleton.rows == 2 * (1 + 25), "a header and 25 rows in each table");
  Require(skeleton.weapons == 16 && skeleton.grid_cells == 16 * 25, "the weapon grid's cells");
  Require(skeleton.points == (against ? 2 : 1) * 7 * 25, "a point per mission in each chart");
  Require(skeleton.screens == 2 * 25 + 1, "two text screens per mission and the congratulations");
  static const std::string style = skeleton.style;
  Require(skeleton.style == style, "the style differs from page to page");

  Require(out.size() < kAnyPage, "a page past the most any page takes");
  if (!against && EditorsCampaign(file)) {
    Require(out.size() < kEditorsPage, "a page past 200 KB for a campaign the editor could write");
  }
  return 0;
}
