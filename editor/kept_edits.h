// The kept edits: the file beside the campaign in which a way out the user did not choose
// leaves the unsaved edits, its name, its one line, and the next start's look for it.
#ifndef QUIB_EDITOR_KEPT_EDITS_H_
#define QUIB_EDITOR_KEPT_EDITS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/file_system.h"

namespace quib {

// --- Names: FILE.save, then FILE.save.1 to FILE.save.999, alike on every system. ---------

inline constexpr int kMostKeptEdits = 1000;

// The longest name of one entry of a folder that the kept edits' names may take, in UTF-8
// bytes: the least of the systems' limits (255 bytes on Linux's file systems; 255 UTF-16
// units on Windows, never more than the UTF-8 bytes).
inline constexpr std::size_t kMostEntryBytes = 255;
// What ends a file's name cut to leave room for ".save.999" (see KeptEditsStem).
inline constexpr char kKeptEditsCutMark[] = "~";

// What the kept edits' names of file start with, as file is typed: file + ".save". Where
// FILE.save.999's own entry would pass kMostEntryBytes, the file's entry is cut instead, at the
// start of a character, to its first kMostEntryBytes - 10 bytes or fewer, and marked: its head,
// '~', then ".save" (a 252-byte "x...x.chl" gives 245 bytes of it, then "~.save"). One fixed
// rule, which the writers and the next start's look share.
std::string KeptEditsStem(const std::string& file);

// The name of kept edits number (0: FILE.save; 1..999: FILE.save.N) beside file: its stem
// (KeptEditsStem), then ".N" for N > 0.
std::string KeptEditsName(const std::string& file, int number);

// The number of kept edits from what follows FILE.save in a name, as KeptEditsName writes
// it: 0 for nothing, N for ".N" (1 to 999, no leading zero), -1 for anything else.
int KeptEditsNumber(std::string_view tail);

// The kept edits are written under a temporary beside the file, named this prefix, '.' and six
// letters and digits, held locked (File::Lock) by the writer for as long as it has that name.
inline constexpr char kKeptEditsTemporaryPrefix[] = ".quibtask-kept";

// --- The next start's look. ----------------------------------------------------------------

// The kept edits of file that earlier runs left beside it: regular files named as
// KeptEditsName names them (under a cut name too, for a long one), compared as fs compares names (FileSystem::NamesIgnoreAsciiCase),
// that hold a whole campaign (a size the editor loads, challenge/challenge_set.h's
// EditorLoadsSize); links, folders, other names and files of any other size (a file cut
// short, whatever made it) are not counted.
struct FoundKeptEdits {
  int count = 0;
  // The one changed last (of two changed at once, the higher number), named as file is typed
  // (its stem) plus its suffix as found; "" for none.
  std::string newest;
};
FoundKeptEdits FindKeptEdits(FileSystem& fs, const std::string& file);

// Removes the kept-edits temporaries beside file that no open file holds locked: those a run
// killed while writing its kept edits left (they never held the whole campaign under a name
// the next start shows). Regular files only; everything else, a temporary still held and
// every temporary where fs has no locks are left alone. Best effort: a failure is not told.
void RemoveAbandonedKeptEditsTemporaries(FileSystem& fs, const std::string& file);

// --- Keeping them. ---------------------------------------------------------------------------

// From now on, the edits are kept (KeepEditsNow, KeepEditsOnWayOut) in a new file beside
// `file` on fs when campaign's bytes (read then, so they must stay valid) differ from the
// bytes campaign holds now: written whole under a temporary (kKeptEditsTemporaryPrefix) held
// locked, with the permission bits the file has then (a new one's are those a new file gets),
// flushed, then given the first free name by a rename that never replaces
// (FileSystem::RenameNoReplace: a name taken by anything, a link or a folder included, is
// never followed or overwritten), and the folder flushed. A failure removes the temporary; a
// kill leaves at most the temporary, never a kept-edits name on a part of the campaign.
//
// The kept edits hold the campaign as the editor has stored it at that moment. Option and
// weapon values are stored at every step, so they count as last shown; a text field is stored
// when Enter ends its entry, so a field in the middle of an entry counts as before the entry
// (the file never holds a field the editor has not stored, and is always what a save would
// have written at some moment of the run). Every name and error text the line may need is
// prepared here.
void WatchForKeptEdits(FileSystem& fs, const std::string& file,
                       std::span<const std::uint8_t> campaign);
// For a save that found the file changed since it was opened and wrote nothing: keeps the edits
// now as KeepEditsNow does (through the file layer, the same names and line), and goes on
// watching them. name is the kept edits' name, as file is typed, when they were written (also
// unflushed), else ""; line is KeepEditsNow's line ("" when nothing was unsaved).
struct KeptAside {
  std::string name;
  std::string line;
};
KeptAside KeepEditsAside();

// The user has chosen to leave (Quit, Save & Quit): nothing is kept from here on.
void StopWatchingForKeptEdits();

// A save of the watched campaign is under way, from BeginKeptEditsSave to EndKeptEditsSave:
// meanwhile a way out counts the edits as saved, and keeps nothing, as soon as the file holds
// exactly the campaign (the save's rename or rewrite has succeeded, though the save has not
// returned). EndKeptEditsSave(true) records the campaign's bytes as saved; false leaves them
// unsaved.
void BeginKeptEditsSave();
void EndKeptEditsSave(bool saved);

// For a way out of the program's own (the keyboard gone, an error): keeps the edits through
// the file layer and stops watching them. Returns the line to print once the terminal is given
// back, without the program's name and the newline; empty when nothing was unsaved (X named as
// every line names a file, base/escaped_text.h's QuotedName: 'X' on POSIX, X or "X" on Windows):
//   the unsaved edits are in 'X'
//   the unsaved edits are in 'X', but it could not be flushed to disk: REASON (error N)
//   the unsaved edits could not be kept: cannot OPERATION 'X': REASON (error N)
std::string KeepEditsNow();

// The hook a way out calls (console/way_out.h, SetWayOutHook): keeps the edits as
// KeepEditsNow does, but with nothing allocated and no lock taken on POSIX, where it runs in
// a signal handler (the system's own calls, the names and texts prepared beforehand); on
// Windows, where a way out runs on a thread of its own, through the file layer. Fills line
// (NUL-ended, cut to size) with the line and returns its length; 0 when nothing was unsaved.
std::size_t KeepEditsOnWayOut(char* line, std::size_t size);

}  // namespace quib

#endif  // QUIB_EDITOR_KEPT_EDITS_H_
