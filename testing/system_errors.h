// The error lines the tests expect, on this system: a test writes each line as glibc on Linux
// words and numbers it; a system whose C library says it otherwise has its own table, by hand.
#ifndef QUIB_TESTING_SYSTEM_ERRORS_H_
#define QUIB_TESTING_SYSTEM_ERRORS_H_

#include <string>
#include <string_view>

namespace quib {

// linux_line with each of glibc's error texts and each "(error N)" of a Linux error number
// given as this system's C library has them; the layer's own numbers (100, 101, 103) and every
// other byte stay. On Linux, linux_line itself.
std::string OnThisSystem(std::string_view linux_line);

// A Linux error number as this system's number for the same error (on Linux, the same).
int OnThisSystem(int linux_number);

}  // namespace quib

#endif  // QUIB_TESTING_SYSTEM_ERRORS_H_
