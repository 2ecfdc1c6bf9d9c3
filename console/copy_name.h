// The names the emergency copies of unsaved edits take beside a file, alike on every system:
// FILE.save, then FILE.save.1 to FILE.save.999.
#ifndef QUIB_CONSOLE_COPY_NAME_H_
#define QUIB_CONSOLE_COPY_NAME_H_

#include <string_view>

namespace quib {

inline constexpr char kCopySuffix[] = ".save";

// The number of a copy from what follows FILE.save in its name: 0 for nothing, N for ".N" (one
// to three digits), -1 for anything else (not a copy's name).
long CopyNumber(std::string_view tail);

}  // namespace quib

#endif  // QUIB_CONSOLE_COPY_NAME_H_
