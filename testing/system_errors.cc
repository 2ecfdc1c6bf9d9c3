// The tests' error lines on Linux as the tests write them (glibc's), and on Windows, whose C
// library words and numbers the errors its tests meet as glibc does.
#include "testing/system_errors.h"

namespace quib {

std::string OnThisSystem(std::string_view linux_line) { return std::string(linux_line); }

int OnThisSystem(int linux_number) { return linux_number; }

}  // namespace quib
