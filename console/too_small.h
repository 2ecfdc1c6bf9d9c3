// What a console smaller than the editor's screen shows instead of it: the size it needs (24
// rows: no screen writes row 25) and the one message, the same on every system.
#ifndef QUIB_CONSOLE_TOO_SMALL_H_
#define QUIB_CONSOLE_TOO_SMALL_H_

#include <string>
#include <vector>

#include "console/console.h"

namespace quib {

// No screen writes row 25 of the grid (the header's last line is row 24): 24 rows show it all.
inline constexpr int kRowsNeeded = kScreenRows - 1;

// The message for a console of width x height, its words wrapped to width.
std::vector<std::string> TooSmallLines(int width, int height);

}  // namespace quib

#endif  // QUIB_CONSOLE_TOO_SMALL_H_
