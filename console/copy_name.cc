/*
 * Reads a copy's number digit by digit, after a check that limits it to three digits, so the sum
 * cannot overflow.
 */
#include "console/copy_name.h"

#include <algorithm>

namespace quib {

long CopyNumber(std::string_view tail) {
  if (tail.empty()) return 0;
  if (tail.size() < 2 || tail.size() > 4 || tail[0] != '.' ||
      !std::all_of(tail.begin() + 1, tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  long number = 0;
  for (char c : tail.substr(1)) number = number * 10 + (c - '0');
  return number;
}

}  // namespace quib
