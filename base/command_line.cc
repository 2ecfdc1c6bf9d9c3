/*
 * Trims each argument into a word, drops those left empty, and tells from the resulting list
 * whether help, the version or a file is asked for.
 */
#include "base/command_line.h"

namespace quib {

std::vector<std::string> ArgumentWords(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // Without the cast, bytes 0x80 to 0xFF would be negative where char is signed, count as blanks
  // and be trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  for (const std::string& arg : args) {
    std::size_t first = 0;
    std::size_t last = arg.size();
    while (first < last && blank(arg[first])) ++first;
    while (last > first && blank(arg[last - 1])) --last;
    if (first < last) words.push_back(arg.substr(first, last - first));
  }
  return words;
}

Request RequestOf(const std::vector<std::string>& words) {
  if (words.size() != 1) return Request::kFile;
  if (words[0] == "--help" || words[0] == "-h") return Request::kHelp;
  if (words[0] == "--version") return Request::kVersion;
  return Request::kFile;
}

std::string_view Version() { return QUIB_VERSION; }

}  // namespace quib
