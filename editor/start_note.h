// The lines the main menu shows on its message row about the file being edited: at the first
// menu, that it is new and where the unsaved edits of an earlier run were kept and the command
// that opens them; after a save that found the file changed, where the edits went.
#ifndef QUIB_EDITOR_START_NOTE_H_
#define QUIB_EDITOR_START_NOTE_H_

#include <cstddef>
#include <string>

#include "editor/editor.h"
#include "base/shell_word.h"

namespace quib {

struct StartNoteLines {
  std::string row;     // for the message row; "" when there is nothing to say
  std::string at_end;  // for standard error (after "quibtask: ") as the editor ends; "" for none
};

// file as typed; file_is_new when it did not exist at start-up; newest_kept the kept edits
// of an earlier run to name ("" for none). The command that opens them ("quibtask NAME", the
// name quoted for shell where it needs quoting) is shown only whole and only as it can be
// typed: on the row when it fits width columns as the menu draws it and each of its characters
// has a glyph there (the row's names may lose their middles, "camp...long.chl", never the
// command); else the row says that quibtask prints it as it ends, and at_end holds it whole
// ("quibtask 'NAME' opens the unsaved edits kept earlier"), or, for a name with characters no
// terminal shows as themselves (controls, bytes that are no UTF-8), the name escaped and quoted
// for shell (base/escaped_text.h's QuotedName). The words that say what the row means are never
// cut.
StartNoteLines StartNote(const std::string& file, bool file_is_new,
                         const std::string& newest_kept, CommandShell shell = SystemShell(),
                         std::size_t width = kMessageWidth);

// The line the main menu shows after a save that found file changed since it was opened and
// wrote nothing: where the edits were kept (kept_name, as KeepEditsAside names them), or
// kept_line, the kept edits' line, when they could not be kept; and that S now replaces the
// file. Names are cut in their middle to fit width columns, as StartNote cuts them.
std::string ChangedNote(const std::string& file, const std::string& kept_name,
                        const std::string& kept_line, std::size_t width = kMessageWidth);

}  // namespace quib

#endif  // QUIB_EDITOR_START_NOTE_H_
