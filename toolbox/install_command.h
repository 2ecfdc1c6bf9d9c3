// quibchl install and restore: a campaign put into the game executable, and the game put back
// as its backup holds it, both by the one call of install/install.h (the game recognised, the
// backup kept first), worded here from what it found and did; and quibchl status, what the
// game holds (install/game_status.h), worded likewise.
//
// The backup is the whole executable as it was before this tool first changed it, kept beside
// it as GAME.EXE.original (qbst.exe.original) and never overwritten. The whole file rather than
// its campaign: restore can then tell a backup of this game from any other (every byte outside
// the campaign's regions must match) and leaves the executable byte for byte as the backup,
// and a user can put it back by hand with cp, with no tool at all.
#ifndef QUIB_TOOLBOX_INSTALL_COMMAND_H_
#define QUIB_TOOLBOX_INSTALL_COMMAND_H_

#include <functional>
#include <string>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"
#include "install/game_status.h"

namespace quib {

// What install and restore are given: the game executable ("" for qbst.exe in the current
// folder, found without regard to case), --force (install into an executable that does not
// look like the game), --dry-run (say what would change, write nothing).
struct InstallRequest {
  std::string campaign;  // install: how lines name it ("'camp.chl'", "standard input");
                         // status: --campaign ("" when not given)
  std::string game;
  bool force = false;
  bool dry_run = false;
  // Where the lock wait's lines go as they happen (without "quibchl: "); empty: into *err.
  std::function<void(const std::string&)> at_once;
  ChallengeSet set;  // install only: the campaign, read by the caller as the editor reads it
};

// quibchl install: the campaign the caller read; the game opened and locked,
// an interrupted install finished first (notes on *err), read whole and recognised; nothing
// written when it already holds the campaign; the backup kept before the first change; the
// three regions replaced all or nothing. The lines for the user go to *out.
Status InstallCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                      std::string* err);

// quibchl restore: the game put back byte for byte as its backup holds it, after the same
// checks, by the same install; the backup stays.
Status RestoreCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                      std::string* err);

// quibchl status's exit statuses other than 0 (the game holds the campaign of --campaign):
// numbers no file error gives on Linux (errno, below 134) or on Windows (DOS numbers, below
// 163), nor a shell for a signal (128 + N, N below 65). kStatusUndoRecord comes first.
inline constexpr int kStatusAsItsBackup = 200;  // it holds its backup's campaign: is its backup
inline constexpr int kStatusInstalled = 201;    // another, its backup of this game there
inline constexpr int kStatusNoBackup = 202;     // another, and no backup of this game
inline constexpr int kStatusUndoRecord = 203;   // something stands at the undo record's name

// quibchl status: one line each on what the game holds (against the campaign the caller read,
// request.set, when request.campaign names it), on its backup and on an interrupted install,
// to *out; the
// finding's status (Finding, or Ok for 0) as above. A game not found, of another size, or a
// campaign that cannot be read is the line of every other command (exit status 1, or the file
// error's number).
Status StatusCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                     std::string* err);

// The line, without the game's name, that says which campaign finding's game holds: against
// campaign (as a message names it: "'camp.chl'"; "" when none was asked about), with how many
// regions differ, and whether it is its backup's.
std::string HeldCampaignLine(const GameFinding& finding, const std::string& campaign);

}  // namespace quib

#endif  // QUIB_TOOLBOX_INSTALL_COMMAND_H_
