/*
 * Builds the size message as one string, then breaks it at spaces into rows, each filled as far as
 * width allows.
 */
#include "console/too_small.h"

namespace quib {

std::vector<std::string> TooSmallLines(int width, int height) {
  const std::string text = "Needs at least " + std::to_string(kScreenColumns) + "x" +
                           std::to_string(kRowsNeeded) + "; the terminal is " +
                           std::to_string(width) + "x" + std::to_string(height) +
                           ". Ctrl+C leaves; unsaved edits are kept beside the file.";
  std::vector<std::string> rows;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string word = text.substr(at, space == std::string::npos ? std::string::npos
                                                                         : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    // The 1 is the joining space: at width 8, "Needs at" (5 + 1 + 2) just fits. A word longer than
    // width gets a row of its own, uncut, and the empty test keeps a blank row from preceding it.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      rows.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) rows.push_back(line);
  return rows;
}

}  // namespace quib
