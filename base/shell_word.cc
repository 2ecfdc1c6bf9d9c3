#include "base/shell_word.h"

#include <cstdint>

namespace quib {
namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters that mean nothing to a POSIX shell anywhere in a word ('~' does at its start).
bool PlainForPosix(char c) {
  return IsLetterOrDigit(c) || c == '.' || c == '/' || c == '_' || c == '-' || c == '+' ||
         c == ',' || c == ':' || c == '@' || c == '%';
}

// Characters that mean nothing to cmd.exe nor split a program's arguments: not a blank, nor
// & | < > ^ ( ) % ! " ; = and the like. Bytes of UTF-8 characters are letters to it.
bool PlainForCmd(char c) {
  return IsLetterOrDigit(c) || static_cast<std::uint8_t>(c) >= 0x80 || c == '.' || c == '\\' ||
         c == '/' || c == '_' || c == '-' || c == '+' || c == ':' || c == '@' || c == '~' ||
         c == '#' || c == '$' || c == '\'' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

std::string ShellWord(const std::string& name, CommandShell shell) {
  bool plain = !name.empty();
  if (shell == CommandShell::kPosix) {
    plain = plain && name[0] != '~';
    for (const char c : name) plain = plain && PlainForPosix(c);
    if (plain) return name;
    std::string quoted = "'";
    for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  for (const char c : name) plain = plain && PlainForCmd(c);
  return plain ? name : "\"" + name + "\"";
}

}  // namespace quib
