#include "editor/start_note.h"

#include <algorithm>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"

namespace quib {
namespace {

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

std::string Note(const std::string& file, bool file_is_new, const std::string& newest_kept,
                 CommandShell shell) {
  const std::string open = newest_kept.empty() ? "" : "quibtask " + ShellWord(newest_kept, shell);
  if (file_is_new && !newest_kept.empty()) {
    return file + " is new (S creates it); unsaved edits: " + open;
  }
  if (file_is_new) return file + " is a new file: S creates it";
  if (!newest_kept.empty()) return "Unsaved edits kept in " + newest_kept + ": " + open + " opens them";
  return "";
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

std::string StartNote(const std::string& file, bool file_is_new, const std::string& newest_kept,
                      CommandShell shell, std::size_t width) {
  return FitNames(
      [&](const std::string& f, const std::string& kept) {
        return Note(f, file_is_new, kept, shell);
      },
      file, newest_kept, width);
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
