// The lines the main menu shows on its message row about the file being edited: at the first
// menu, that it is new and where the unsaved edits of an earlier run were kept; after a save
// that found the file changed, where the edits went.
#ifndef QUIB_EDITOR_START_NOTE_H_
#define QUIB_EDITOR_START_NOTE_H_

#include <cstddef>
#include <string>

#include "editor/editor.h"
#include "editor/shell_word.h"

namespace quib {

// file as typed; file_is_new when it did not exist at start-up; newest_kept the kept edits
// of an earlier run to name ("" for none). Empty when there is nothing to say. The command
// shown to open them quotes their name for shell where it needs quoting. A line wider than
// width columns as the menu draws it has its names cut in their middle ("camp...long.chl.save"),
// never the words that say what the line means.
std::string StartNote(const std::string& file, bool file_is_new, const std::string& newest_kept,
                      CommandShell shell = SystemShell(), std::size_t width = kMessageWidth);

// The line the main menu shows after a save that found file changed since it was opened and
// wrote nothing: where the edits were kept (kept_name, as KeepEditsAside names them), or
// kept_line, the kept edits' line, when they could not be kept; and that S now replaces the
// file. Names are cut in their middle to fit width columns, as StartNote cuts them.
std::string ChangedNote(const std::string& file, const std::string& kept_name,
                        const std::string& kept_line, std::size_t width = kMessageWidth);

}  // namespace quib

#endif  // QUIB_EDITOR_START_NOTE_H_
