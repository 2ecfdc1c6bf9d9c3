/*
 * Builds a GameFinding by reading alone. FindGameStatus settles the path and reads the image, then
 * hands both to FindGameStatusOf, which judges the backup first, then the undo record, then the
 * campaign. That order matters: the bytes FindBackup leaves in saved and the state it sets decide
 * whether the backup's campaign can be compared at all.
 */
#include "install/game_status.h"

#include "install/game_files.h"
#include "install/patch_map.h"

namespace quib {
namespace {

// What stands at finding->backup, beside the game image exe at path; its bytes read only
// when it is a regular file of the game's size.
Status FindBackup(FileSystem& fs, const std::string& path, ConstBytes exe,
                  std::vector<std::uint8_t>* saved, GameFinding* finding) {
  const std::string& backup = finding->backup;
  std::string target;
  // ReadLink looks at the name itself, so a link to nothing counts as present and falls to kNoGame
  // below.
  if (fs.Means(fs.ReadLink(backup, &target).error, FileCondition::kNoEntry)) {
    finding->backup_state = BackupState::kMissing;
    return Status::Ok();
  }
  FileInfo kept;
  if (!fs.Stat(backup, &kept).ok() || !kept.is_regular) {  // a link to nothing, a folder, ...
    finding->backup_state = BackupState::kNoGame;
    return Status::Ok();
  }
  FileInfo game;
  // Stat follows links, so hard and symbolic links both show here. Without this check the game
  // would match itself and pass as kOfThisGame.
  if (fs.Stat(path, &game).ok() && game.device == kept.device && game.inode == kept.inode) {
    finding->backup_state = BackupState::kIsTheGame;
    return Status::Ok();
  }
  finding->backup_size = kept.size;
  if (kept.size != kGameExecutableSize) {
    finding->backup_state = BackupState::kNoGame;
    return Status::Ok();
  }
  if (Status s = ReadWholeFile(fs, backup, saved); !s.ok()) return s;
  finding->backup_size = saved->size();
  // The comparison below indexes both images up to kGameExecutableSize, so a shorter one must not
  // reach it.
  if (saved->size() != kGameExecutableSize) {  // it changed since it was looked at
    finding->backup_state = BackupState::kNoGame;
    return Status::Ok();
  }
  finding->differing = BytesDifferingOutsideCampaign(*saved, exe);
  finding->backup_state =
      finding->differing == 0 ? BackupState::kOfThisGame : BackupState::kOfAnother;
  return Status::Ok();
}

}  // namespace

std::size_t DifferingRegions(const GameFinding& finding) {
  std::size_t count = 0;
  for (const InstalledRegion& region : finding.regions) count += region.differing_bytes != 0;
  return count;
}

Status FindGameStatusOf(FileSystem& fs, const std::string& path, ConstBytes exe,
                        const ChallengeSet* campaign, GameFinding* finding) {
  // Copied before the reset, which would clear a path that refers to finding->game.
  const std::string game = path;
  *finding = GameFinding();
  finding->game = game;
  std::vector<std::uint8_t> saved;
  if (!game.empty()) {
    finding->backup = game + kBackupSuffix;
    finding->record = UndoRecordPath(fs, game);
    if (Status s = FindBackup(fs, game, exe, &saved, finding); !s.ok()) return s;
    Status failure;
    finding->pending = FindUndoRecord(fs, game, exe, &failure);
    if (!failure.ok()) return failure;
  }
  if (campaign != nullptr) finding->regions = CompareInstalled(*campaign, exe);
  // Tested first, so a campaign that is both the given one and the backup's yields kGiven. Only
  // kOfThisGame guarantees that saved is a full image for ExtractCampaign.
  if (campaign != nullptr && HoldsCampaign(exe, *campaign)) {
    finding->holds = HeldCampaign::kGiven;
  } else if (finding->backup_state == BackupState::kOfThisGame &&
             HoldsCampaign(exe, ExtractCampaign(saved))) {
    finding->holds = HeldCampaign::kBackups;
  }
  return Status::Ok();
}

Status FindGameStatus(FileSystem& fs, const std::string& path, const ChallengeSet* campaign,
                      GameFinding* finding) {
  *finding = GameFinding();
  std::string game = path;
  if (game.empty()) {
    FindGameExecutable(fs, ".", &game, &finding->matches);
    // Also empty when several names match: QBST.EXE beside Qbst.exe is refused, with both in
    // matches.
    if (game.empty()) {
      return Status::Refusal(std::string("no ") + kGameExecutable + " in the current folder");
    }
  }
  std::vector<std::uint8_t> exe;
  if (Status s = ReadGameExecutable(fs, game, &exe); !s.ok()) {
    finding->game = game;
    return s;
  }
  // This resets finding again, so matches from the search are dropped on this path.
  return FindGameStatusOf(fs, game, exe, campaign, finding);
}

}  // namespace quib
