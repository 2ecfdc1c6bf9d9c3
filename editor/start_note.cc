#include "editor/start_note.h"

namespace quib {
namespace {

// name as one word for a POSIX shell: as it is when every character is one no shell gives a
// meaning of its own (and it does not start with '~'), else in single quotes.
std::string ShellWord(const std::string& name) {
  bool plain = !name.empty() && name[0] != '~';
  for (const char c : name) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '/' || c == '_' || c == '-' || c == '+' || c == ',' ||
                      c == ':' || c == '@' || c == '%';
    plain = plain && safe;
  }
  if (plain) return name;
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string StartNote(const std::string& file, bool file_is_new, const std::string& newest_kept) {
  const std::string open = newest_kept.empty() ? "" : "quibtask " + ShellWord(newest_kept);
  if (file_is_new && !newest_kept.empty()) {
    return file + " is new (S creates it); unsaved edits: " + open;
  }
  if (file_is_new) return file + " is a new file: S creates it";
  if (!newest_kept.empty()) return "Unsaved edits kept in " + newest_kept + ": " + open + " opens them";
  return "";
}

}  // namespace quib
