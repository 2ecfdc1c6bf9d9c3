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

// Whether the image exe holds set: its regions hold set's bytes as the patch map lays them.
bool HoldsCampaign(ConstBytes exe, const ChallengeSet& set);

// How many bytes two images of kGameExecutableSize bytes differ in outside the regions: 0 when
// they are one game, its campaign changed at most.
std::size_t BytesDifferingOutsideCampaign(ConstBytes a, ConstBytes b);

// A line for standard error, without the program's name, given as it happens.
using InstallNote = std::function<void(const std::string&)>;

// The game executable in folder: "qbst.exe" when an entry of that name exists; otherwise the
// one name that matches it without regard to case (QBST.EXE). *found is empty when none or
// several match; *matches then holds the names that match (sorted).
void FindGameExecutable(FileSystem& fs, const std::string& folder, std::string* found,
                        std::vector<std::string>* matches);

// The undo record of the executable at path: beside the file the path's links lead to.
std::string UndoRecordPath(FileSystem& fs, const std::string& path);

// What an undo record beside an executable means for its image: the one judgement the next
// install acts on (the top of this file).
enum class UndoRecordState {
  kNone,       // no record
  kCut,        // a record cut short: the executable was not touched yet
  kUntouched,  // the regions hold the old campaign
  kDone,       // the regions hold the whole new campaign
  kPartWay,    // each byte of the regions holds its old or its new value, not all the same
  kOtherGame,  // the bytes outside the regions are not those the record was made for
  kChanged,    // a region byte holds neither its old nor its new value
  kForeign,    // something at the record's name that is no record of this tool
};

// For programs that only read the game: what stands at the undo record's name beside the
// executable at path means for its image exe; kNone when nothing is there. *failure is set
// (and kNone returned) when what stands there cannot be read.
UndoRecordState FindUndoRecord(FileSystem& fs, const std::string& path, ConstBytes exe,
                               Status* failure);

// The line for pending (not kNone) of the executable at path, its record at record: what it
// means and what the next install or restore will do with it.
std::string PendingInstallLine(const std::string& path, const std::string& record,
                               UndoRecordState pending);

// FindUndoRecord's finding as PendingInstallLine words it; "" when there is none.
std::string PendingInstallLine(FileSystem& fs, const std::string& path, ConstBytes exe,
                               Status* failure);

// The backup quibchl install keeps: the whole executable GAME as it was before the first
// change, as GAME.original, never overwritten.
inline constexpr char kBackupSuffix[] = ".original";

// What an install or a restore is asked to do. Restore reads game, program, the notes and
// dry_run; the rest is the install's.
struct InstallOptions {
  std::string game;     // the executable; "" for qbst.exe in "." (FindGameExecutable)
  std::string program;  // the name a Ctrl+C during the lock wait ends with
  InstallNote note;     // each note as it is made (an interrupted install finished, ...)
  InstallNote at_once;  // the lock wait's lines, for a caller that gathers its notes; empty: note
  // Everything found and checked, nothing written: the game only read, without its lock; an
  // interrupted install's record is only told of (InstallResult::pending).
  bool dry_run = false;
  bool recognise = false;    // refuse an executable that does not look like the game
  bool keep_backup = false;  // keep the backup (kBackupSuffix) before the first change
  bool only_changes = false;  // write nothing when the game holds the campaign already
  // Read the regions again just before writing, refused (kChanged) when they changed since
  // the check: for a caller that takes its time in between.
  bool check_again = false;

  // The campaign: as given, or read by read_campaign once the game is open and locked (its
  // failure returned as is, kCampaign). check_campaign, when given, runs once an interrupted
  // install is finished and before the game is opened or found missing (its failure returned
  // as is, kCampaign). before_writing runs once everything is checked and read, before the
  // first byte is written; its failure is returned as is, nothing written.
  ChallengeSet campaign;
  std::function<Status()> check_campaign;
  std::function<Status(ChallengeSet*)> read_campaign;
  std::function<Status()> before_writing;
};

// What stopped an install or a restore that returned a refusal (or, for kNoGame, a missing
// file); kNone for every other outcome. Each goes with the fields of InstallResult named here,
// from which a program that words it otherwise builds its own line.
enum class InstallStop {
  kNone,
  kCampaign,           // check_campaign or read_campaign failed: its status as is
  kNoGame,             // game empty: none or several names match (matches); else not there
  kGameSize,           // game_size, not kGameExecutableSize (CheckGameSize's line)
  kNotTheGame,         // missing of the places where a campaign keeps a NUL hold else
  kBackupIsTheGame,    // the backup's name leads to the executable itself
  kBackupHoldsNoGame,  // something at the backup's name that is no copy of a game
  kNoBackup,           // restore: nothing at the backup's name
  kBackupSize,         // restore: backup_size, not kGameExecutableSize
  kBackupOfAnother,    // restore: differing bytes outside the campaign
  kChanged,            // check_again: the regions changed since the check
};

// What an install or a restore found and did.
struct InstallResult {
  InstallStop stop = InstallStop::kNone;
  std::string game;                  // the executable: as given or found ("" when not found)
  std::vector<std::string> matches;  // kNoGame: the names that match qbst.exe, sorted
  std::uint64_t game_size = 0;       // the executable's size, once looked at
  int missing = 0;                   // kNotTheGame
  std::string backup;                // GAME.original, once the game is found
  std::uint64_t backup_size = 0;     // restore: the backup's size, once read
  std::size_t differing = 0;         // kBackupOfAnother: bytes outside the campaign
  std::string pending;               // dry run: PendingInstallLine's line, "" for none
  ChallengeSet before;               // the campaign the game held when checked
  ChallengeSet after;                // the one it holds after the install (or would)
  bool already = false;   // nothing to write: it holds the campaign (restore: the backup)
  bool backup_kept = false;  // the backup was kept by this run (dry run: would be)
  bool written = false;      // the regions were replaced (a failure after that: still true)
};

// The install, all or nothing (the top of this file): the game found, its backup checked
// (keep_backup), an interrupted install beside it finished (before check_campaign, which a
// caller uses to check its campaign only after that), the game opened and locked with its
// size checked and one name, the campaign and the game read, the game recognised (recognise),
// nothing more when it already holds the campaign (only_changes), the backup kept, the regions
// checked again (check_again) and replaced under a flushed undo record, the game closed.
// Returns Ok with *result saying what was found and done; a refusal or a missing game whose
// kind is in result->stop with a line of its own; or the first failure, its line naming the
// file and the operation. Nothing is written before before_writing, nor after any refusal.
// While another program holds the lock on the game, the wait says so in a note ("another
// program holds the lock on 'path' ...") and again every 5 s; an interrupt (Ctrl+C) during the
// wait ends the process with the line "PROGRAM: stopped while waiting for the lock on 'path';
// nothing was written" on standard error.
Status InstallCampaign(FileSystem& fs, const InstallOptions& options, InstallResult* result);

// The restore: the game put back byte for byte as its backup holds it, by the same install;
// the backup must be of this game (it differs from it only in the regions) and stays. The same
// checks of the game; *result's before and after are the campaigns of the game and of its
// backup. Ok with already set when they are the same file's bytes.
Status RestoreGame(FileSystem& fs, const InstallOptions& options, InstallResult* result);

}  // namespace quib

#endif  // QUIB_INSTALL_INSTALL_H_
