#include "editor/start_note.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/escaped_text.h"
#include "base/utf8.h"

namespace quib {
namespace {

// The command's words that never change, whatever the names.
constexpr char kKeptIn[] = "Unsaved edits kept in ";
constexpr char kKept[] = "Unsaved edits kept: ";
constexpr char kOpens[] = " opens them";
constexpr char kIsNew[] = " is new (S creates it); unsaved edits: ";
constexpr char kIsNewFile[] = " is a new file: S creates it";
constexpr char kPrintedAtEnd[] = "Unsaved edits kept: quibtask prints the command that opens "
                                 "them as it ends";
constexpr char kIsNewPrintedAtEnd[] = " is new (S creates it); the command for unsaved edits "
                                      "comes at exit";
// The fewest characters a cut name keeps.
constexpr std::size_t kShortestCut = 8;

// name with its middle replaced by "..." so that it keeps `keep` characters in all (a byte
// that is no UTF-8 counts as one, as the screen draws it); as it is when it has no more.
std::string CutMiddle(const std::string& name, std::size_t keep) {
  std::vector<std::size_t> starts;  // where each character starts
  for (std::size_t at = 0; at < name.size();) {
    starts.push_back(at);
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(name, at, &code);
    at += length == 0 ? 1 : length;
  }
  constexpr char kGap[] = "...";
  constexpr std::size_t kGapSize = sizeof kGap - 1;
  if (starts.size() <= keep || keep <= kGapSize) return name;
  const std::size_t head = (keep - kGapSize) / 2;
  const std::size_t tail = keep - kGapSize - head;
  return name.substr(0, starts[head]) + kGap + name.substr(starts[starts.size() - tail]);
}

// Whether text is UTF-8 of characters that show as themselves, none a control (C0, DEL, C1);
// and, with on_row, each one the row draws as its glyph (the menu draws code page 437).
bool ShowsAsItself(const std::string& text, bool on_row) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, &code);
    if (length == 0 || code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
    if (on_row && !Cp437Byte(code)) return false;
    at += length;
  }
  return true;
}

// make(name) with name's middle cut, a character at a time down to kShortestCut, until it fits
// width; none when even the shortest does not.
template <typename Make>
std::optional<std::string> Fitted(const std::string& name, std::size_t width, Make make) {
  for (std::size_t keep = std::max(name.size(), kShortestCut); keep >= kShortestCut; --keep) {
    std::string line = make(CutMiddle(name, keep));
    if (Cp437FromUtf8(line).size() <= width) return line;
  }
  return std::nullopt;
}

// file named before words, cut to fit width, or as short as it is cut (the menu cuts the rest).
std::string FileThen(const std::string& file, const char* words, std::size_t width) {
  const auto make = [&](const std::string& f) { return f + words; };
  return Fitted(file, width, make).value_or(make(CutMiddle(file, kShortestCut)));
}

// The line make(a, b) writes, its names a and b losing their middles, a character at a time,
// until it fits width columns as the menu draws it (or they are down to 8 characters).
template <typename Make>
std::string FitNames(const Make& make, const std::string& a, const std::string& b,
                     std::size_t width) {
  std::string line = make(a, b);
  const std::size_t longest = std::max(a.size(), b.size());
  for (std::size_t keep = longest; Cp437FromUtf8(line).size() > width && keep > 8; --keep) {
    line = make(CutMiddle(a, keep), CutMiddle(b, keep));
  }
  return line;
}

}  // namespace

StartNoteLines StartNote(const std::string& file, bool file_is_new,
                         const std::string& newest_kept, CommandShell shell, std::size_t width) {
  if (newest_kept.empty()) return {file_is_new ? FileThen(file, kIsNewFile, width) : "", ""};
  const std::string open = "quibtask " + ShellWord(newest_kept, shell);
  if (ShowsAsItself(open, true)) {
    std::optional<std::string> row;
    if (file_is_new) {
      row = Fitted(file, width, [&](const std::string& f) { return f + kIsNew + open; });
    } else {
      // The name in the words, then in the command alone, which names it too.
      for (const std::string& line : {kKeptIn + newest_kept + ": " + open + kOpens,
                                      kKept + open + kOpens}) {
        if (!row && Cp437FromUtf8(line).size() <= width) row = line;
      }
    }
    if (row) return {*row, ""};
  }
  return {file_is_new ? FileThen(file, kIsNewPrintedAtEnd, width) : kPrintedAtEnd,
          ShowsAsItself(open, false)
              ? open + " opens the unsaved edits kept earlier"
              : "the unsaved edits kept earlier are in " + QuotedName(newest_kept, shell)};
}

std::string ChangedNote(const std::string& file, const std::string& kept_name,
                        const std::string& kept_line, std::size_t width) {
  return FitNames(
      [&](const std::string& f, const std::string& kept) {
        const std::string changed = f + " changed since opened";
        if (!kept.empty()) return changed + ": edits kept in " + kept + "; S replaces it";
        if (!kept_line.empty()) return changed + "; " + kept_line + "; S replaces it";
        return changed + "; nothing written; S replaces it";
      },
      file, kept_name, width);
}

}  // namespace quib
