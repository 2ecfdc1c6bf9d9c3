// What a program takes from the process it runs in, alike on every system: its arguments as
// UTF-8 words and standard streams that carry bytes unchanged. One source per system.
#ifndef QUIB_BASE_PROCESS_H_
#define QUIB_BASE_PROCESS_H_

#include <string>
#include <vector>

namespace quib {

// Called once, first thing in main. Returns the arguments after the program's name in UTF-8
// (on Windows taken from the wide command line, so every name the user can type arrives
// whole), and leaves standard input, output and error passing bytes as written (on Windows
// without the CR LF translation of text mode, so output is byte for byte as on POSIX). On
// POSIX, SIGXFSZ is ignored: a write past the file-size limit fails with EFBIG.
std::vector<std::string> StartProgram(int argc, char** argv);

}  // namespace quib

#endif  // QUIB_BASE_PROCESS_H_
