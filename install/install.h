// The one all-or-nothing install into the game executable, for quibpatch and quibchl install
// and restore: the executable found, opened and locked, an interrupted install finished first,
// and its three campaign regions replaced under a flushed undo record.
//
// Crash safety: before the first byte of the executable changes, the old and the new bytes of
// the three regions are written to an undo record beside it (NAME.undo) and flushed, file and
// folder; then the regions are written in place and the executable flushed; then the record
// is removed. So at any moment (a kill, SIGKILL included, a size limit, a power cut) either no
// record exists and the executable holds its old campaign or the whole new one, or the record
// is whole and the next install, before anything else, puts the old bytes back (or, when the
// executable already holds the whole new campaign, only removes the record) and says so; a
// record that is not whole was cut off before the executable was touched and is removed.
// A record is applied only to the executable it was made for: it carries a digest of the
// executable's bytes outside the regions, and it repairs only what an interrupted install
// leaves (each byte of the regions its old or its new value); anything else at its name, or
// a record that does not fit the executable, is refused and left alone, nothing written. The
// bytes a finished record relies on are written and flushed again before it is removed, so a
// flush that failed earlier (its bytes only in memory) never passes for done. A record belongs
// to the name the install went through (beside the file its symbolic links lead to), so an
// executable with more than one name (hard links) is refused. This
// costs one write and two flushes more than a plain in-place copy and keeps every other byte
// of the executable, its name, links, owner and metadata as they are; a patched copy renamed
// over the executable would write 480 KB each time and replace the file itself.
// Where no record can be made (no room, no permission in the folder, a size limit), the
// install goes on in place with the old bytes kept in memory, as before there was a record:
// a failed write is still undone, and a note says that a kill could now leave a mix.
// Installs are serialised by the lock on the executable, so they never interleave.
#ifndef QUIB_INSTALL_INSTALL_H_
#define QUIB_INSTALL_INSTALL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"
#include "install/patch_map.h"

namespace quib {

// One of the regions of the executable a campaign fills: contiguous, in executable order.
struct GameRegion {
  std::size_t offset;
  std::size_t size;
};
inline constexpr std::array<GameRegion, 3> kGameRegions = {{
    {kCongratsDestination, kCongratsSize},
    {kTextsDestination, kTextsSize},
    {kMissionBlocksDestination, kMissions * kMissionBlockSize},
}};

// The bytes of the three regions laid end to end in executable order: 330 + 7425 + 7350.
inline constexpr std::size_t kRegionBytesSize = 15105;
using RegionBytes = std::array<std::uint8_t, kRegionBytesSize>;

// What the regions hold once set is installed, by the patch map.
RegionBytes RegionsOfCampaign(const ChallengeSet& set);
// The regions of a whole executable image of kGameExecutableSize bytes.
RegionBytes RegionsOfExecutable(ConstBytes exe);

// A line for standard error, without the program's name, given as it happens.
using InstallNote = std::function<void(const std::string&)>;

// The game executable in folder: "qbst.exe" when an entry of that name exists; otherwise the
// one name that matches it without regard to case (QBST.EXE). *found is empty when none or
// several match; *matches then holds the names that match (sorted).
void FindGameExecutable(FileSystem& fs, const std::string& folder, std::string* found,
                        std::vector<std::string>* matches);

// The undo record of the executable at path: beside the file the path's links lead to.
std::string UndoRecordPath(FileSystem& fs, const std::string& path);
// Whether an entry (a file, a link, anything) stands at the undo record's name.
bool UndoRecordExists(FileSystem& fs, const std::string& path);

// An executable open for an install, locked until CloseGame.
struct OpenGame {
  std::string program;  // set by the caller: the name a Ctrl+C during the lock wait ends with
  InstallNote at_once;  // set by a caller that gathers its notes: the lock wait's lines, at once
  std::string path;    // as given
  std::string record;  // the undo record's path
  std::unique_ptr<File> file;
};

// Opens path for reading and writing: a file without any write bit is refused by the file
// layer like one the system refuses (103, root included). A size other than
// kGameExecutableSize is a refusal "'path' holds N bytes; the game's executable holds 491805"
// with *size set to N (the file is closed). Then takes the lock, waiting (with a note) while
// another install holds it, and finishes an interrupted install by the record (see the top of
// this file), with a note. A thing at the record's name that is no record of this tool (any
// entry but a regular file: a FIFO or a device is never opened for reading), or a record that
// does not fit the executable, is a refusal and left alone. An executable with more than one
// name is refused (GameHasOneName).
//
// While another program holds the lock, the wait says so in a note ("another program holds
// the lock on 'path' ...") and again every kLockWaitNoteMilliseconds; an interrupt (Ctrl+C)
// during the wait ends the process with the line "PROGRAM: stopped while waiting for the lock
// on 'path'; nothing was written" on standard error.
inline constexpr int kLockWaitNoteMilliseconds = 5000;
Status OpenGameExecutable(FileSystem& fs, const std::string& path, const InstallNote& note,
                          OpenGame* game, std::uint64_t* size);

// The refusal of an executable with more than one name (info.links), Ok for one.
Status GameHasOneName(const FileInfo& info, const std::string& path);

// For programs that only read the game: the line that says what a record beside the
// executable at path means for its image exe and what the next install will do with it; ""
// when there is none. *failure is set when what stands there cannot be read.
std::string PendingInstallLine(FileSystem& fs, const std::string& path, ConstBytes exe,
                               Status* failure);

// The whole executable image, one read.
Status ReadGameImage(OpenGame& game, std::vector<std::uint8_t>* exe);

// Reads the three regions, one read each.
Status ReadGameRegions(OpenGame& game, RegionBytes* regions);

// Replaces the regions of the executable whose image exe was read under this lock with next,
// all or nothing: the record (tied to exe), one write per region, one flush; a failed write
// puts the old bytes back (and says so at the end of the line: "; its old contents were put back", "... are in place",
// or "could not be put back (error N)" after checking, with the record kept for the next
// install). A failed flush leaves the whole new campaign, the record kept. The file stays open.
Status InstallRegions(FileSystem& fs, OpenGame& game, ConstBytes exe, const RegionBytes& next,
                      const InstallNote& note);

// Closes the executable, releasing the lock.
Status CloseGame(OpenGame& game);

}  // namespace quib

#endif  // QUIB_INSTALL_INSTALL_H_
