// What a game executable holds, found by reading alone: which campaign (its backup's, a given
// one, another), whether its backup is this game as it was, whether an install was interrupted.
//
// The one finding behind quibchl status and check GAME, by the rules install and restore
// decide by (install.h: HoldsCampaign, BytesDifferingOutsideCampaign): a backup is of this
// game when every byte outside the regions is the same, so a game that holds its backup's
// campaign is its backup byte for byte (nothing installed since, or put back: by restore, or
// by a store client's verification of the game's files).
#ifndef QUIB_INSTALL_GAME_STATUS_H_
#define QUIB_INSTALL_GAME_STATUS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"
#include "challenge/challenge_set.h"
#include "install/install.h"
#include "install/installed_campaign.h"

namespace quib {

// Which campaign the game holds. When it is both the one asked about and its backup's, kGiven.
enum class HeldCampaign {
  kGiven,    // the campaign asked about
  kBackups,  // its backup's, the backup being of this game: the game is its backup
  kAnother,  // neither (or none asked about and no backup of this game to compare with)
};

// What stands at the backup's name (GAME.original).
enum class BackupState {
  kMissing,     // nothing (or not looked for: the game was read from no file)
  kOfThisGame,  // this game as it was: every byte outside the regions the same
  kOfAnother,   // a file of the game's size that differs from it outside the regions
  kNoGame,      // no copy of a game: not a regular file (a folder, a link to nothing, a FIFO)
                // or a file of another size
  kIsTheGame,   // the game's own file under a second name (a hard or a symbolic link)
};

// The finding: no words, only what was found.
struct GameFinding {
  std::string game;                  // as given or found; "" when not found
  std::vector<std::string> matches;  // not found in the current folder: the names that match
                                     // qbst.exe without regard to case, sorted
  std::string backup;                // GAME.original; "" for a game read from no file
  std::string record;                // the undo record's path; "" likewise

  HeldCampaign holds = HeldCampaign::kAnother;
  // The campaign asked about against the game, region by region (CompareInstalled); empty
  // when none was asked about.
  std::vector<InstalledRegion> regions;

  BackupState backup_state = BackupState::kMissing;
  std::uint64_t backup_size = 0;     // kNoGame of a regular file, kOfThisGame, kOfAnother
  std::size_t differing = 0;         // kOfAnother: bytes outside the regions

  UndoRecordState pending = UndoRecordState::kNone;
};

// How many of finding.regions differ from the campaign asked about.
std::size_t DifferingRegions(const GameFinding& finding);

// The finding for the game image exe read from path ("" for one read from no file, such as
// standard input: then no backup or record is looked for), against campaign (null: none asked
// about). Reads the backup (unless something else than a regular file stands there) and the
// undo record; writes nothing. Ok, or the first failure to read one of them, its line naming
// the file and the operation.
Status FindGameStatusOf(FileSystem& fs, const std::string& path, ConstBytes exe,
                        const ChallengeSet* campaign, GameFinding* finding);

// The same for the game at path, read whole first: "" for qbst.exe in the current folder, as
// quibpatch finds it (FindGameExecutable). A game that is not found is kNotFound for a path
// given, a refusal with finding->game "" (and finding->matches) otherwise; one of another
// size is CheckGameSize's refusal.
Status FindGameStatus(FileSystem& fs, const std::string& path, const ChallengeSet* campaign,
                      GameFinding* finding);

}  // namespace quib

#endif  // QUIB_INSTALL_GAME_STATUS_H_
