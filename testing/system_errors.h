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

// shown, a file's name as a test writes it in a line (escapes and all), named as this
// system's lines name a file: between single quotes on POSIX and in the browser; on Windows,
// where the user types cmd.exe's words, between double quotes when it holds a blank or a
// character of cmd.exe's own (& | < > ^ ( ) % ! " , ; =), else bare.
std::string Quoted(std::string_view shown);

}  // namespace quib

#endif  // QUIB_TESTING_SYSTEM_ERRORS_H_
