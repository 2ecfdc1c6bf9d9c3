// The ways out of the editor that the user does not choose (a signal, a terminal closed under
// it): the unsaved edits kept in an emergency copy beside the file, the terminal given back.
#ifndef QUIB_CONSOLE_WAY_OUT_H_
#define QUIB_CONSOLE_WAY_OUT_H_

#include <cstdint>
#include <span>
#include <string>

namespace quib {

// Takes every signal whose default action ends the process (one the process was started with
// ignored stays ignored) and ignores SIGXFSZ, so that a write past the file-size limit fails
// with EFBIG and the save's own recovery runs. A signal sent from outside is held until the
// editor waits for a key, so it never lands in the middle of a key's work or of a save: the
// campaign is then as a finished key left it and the screen complete. A fault (SIGSEGV and
// the like) acts where it happens. Every way out then: removes the temporary of a save under
// way, keeps the unsaved edits (KeepEditsOnInterrupt), gives the terminal back
// (SetTerminalRestore), prints one line on standard error when there was something to keep,
// and ends the process as the signal does by default. Only the first call does anything.
void TakeInterrupts();
// Stops holding signals: one that came since the last key wait acts now.
void ReleaseInterrupts();

// From now on, a way out keeps the bytes of campaign (read then, so they must stay valid) in
// a new file beside `file` when they differ from the bytes campaign holds now: FILE.save, or
// the first of FILE.save.1, FILE.save.2, ... that does not exist (a name taken by anything,
// a link or a folder included, is never followed or overwritten), flushed to disk, with the
// permission bits the file has then (a new one's are those a new file gets).
//
// The copy holds the campaign as the editor has stored it at that moment. Option and weapon
// values are stored at every step, so they count as last shown; a text field is stored when
// Enter ends its entry, so a field in the middle of an entry counts as before the entry (the
// copy never holds a field the editor has not stored, and is always what a save would have
// written at some moment of the run).
void KeepEditsOnInterrupt(const std::string& file, std::span<const std::uint8_t> campaign);
// The user has chosen to leave (Quit, Save & Quit): nothing is kept from here on.
void DropEditsOnInterrupt();
// For a way out of the program's own (the keyboard gone, an error): keeps the edits as a
// signal would and stops watching them. Returns the line to print once the terminal is given
// back, without the program's name and the newline; empty when nothing was unsaved.
std::string KeepEditsNow();

// How a way out gives the terminal back: must be async-signal-safe; nullptr for nothing.
using TerminalRestore = void (*)();
void SetTerminalRestore(TerminalRestore restore);

// The emergency copies of file that earlier runs left beside it: regular files named as
// KeepEditsOnInterrupt names them (links, folders and other names are not counted).
struct EmergencyCopies {
  int count = 0;
  std::string newest;  // the one changed last, named as file is plus its suffix; "" for none
};
EmergencyCopies FindEmergencyCopies(const std::string& file);

}  // namespace quib

#endif  // QUIB_CONSOLE_WAY_OUT_H_
