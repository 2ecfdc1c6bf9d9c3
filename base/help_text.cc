/*
 * Wraps greedily: words gather in line, which moves to text when the next would overflow it.
 */
#include "base/help_text.h"

namespace quib {

std::string Wrapped(std::string_view paragraph, std::string_view end_of_line, std::size_t width) {
  std::string text;
  std::string line;
  while (!paragraph.empty()) {
    const std::size_t space = paragraph.find(' ');
    const std::string_view word = paragraph.substr(0, space);
    paragraph.remove_prefix(space == std::string_view::npos ? paragraph.size() : space + 1);
    // The 1 is the joining space: at width 11, "one two" and "seven" need 7 + 1 + 5 = 13.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      text += line;
      text += end_of_line;
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) {
    text += line;
    text += end_of_line;
  }
  return text;
}

}  // namespace quib
