#include "toolbox/install_command.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/escaped_text.h"
#include "base/replace_file.h"
#include "challenge/challenge_set.h"
#include "install/install.h"
#include "toolbox/bulk_edit.h"
#include "toolbox/campaign_io.h"
#include "toolbox/installed_campaign.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

std::string Quoted(const std::string& path) { return QuotedName(path); }

// The game's path: as given, or qbst.exe in the current folder without regard to case.
Status LocateGame(FileSystem& fs, const std::string& given, std::string* path) {
  if (!given.empty()) {
    *path = given;
    return Status::Ok();
  }
  std::vector<std::string> matches;
  FindGameExecutable(fs, ".", path, &matches);
  if (!path->empty()) return Status::Ok();
  std::string line = std::string("no ") + kGameExecutable + " in the current folder";
  if (!matches.empty()) {
    line += ", and " + std::to_string(matches.size()) + " names match it without regard to case:";
    for (std::size_t i = 0; i < matches.size(); ++i) line += (i == 0 ? " " : ", ") + matches[i];
    line += "; name the game executable";
  } else {
    line += "; name the game executable or run in the game's folder";
  }
  return Status::Refusal(line);
}

// The game executable read whole. For a dry run it is only read; otherwise it stays open and
// locked in *game, an interrupted install finished first.
Status ReadGame(FileSystem& fs, const std::string& path, const InstallRequest& request,
                std::string* err, OpenGame* game, ByteVector* exe) {
  const bool dry_run = request.dry_run;
  if (dry_run) {
    if (Status s = ReadGameExecutable(fs, path, exe); !s.ok()) return s;
    FileInfo info;
    if (fs.Stat(path, &info).ok()) {
      if (Status s = GameHasOneName(info, path); !s.ok()) return s;
    }
    // What the record means and what the real install will do with it, as extract says it.
    Status failure;
    const std::string pending = PendingInstallLine(fs, path, *exe, &failure);
    if (!failure.ok()) return failure;
    if (!pending.empty()) *err += "quibchl: " + pending + "\n";
    return Status::Ok();
  }
  const InstallNote note = [err](const std::string& line) { *err += "quibchl: " + line + "\n"; };
  std::uint64_t size = 0;
  game->program = "quibchl";
  game->at_once = request.at_once;
  if (Status s = OpenGameExecutable(fs, path, note, game, &size); !s.ok()) {
    if (s.is(StatusKind::kRefusal) && size != kGameExecutableSize) {
      return Status::Refusal(Quoted(path) + " is not the game executable: it holds " +
                             std::to_string(size) + " bytes, not " +
                             std::to_string(kGameExecutableSize));
    }
    return s;
  }
  exe->assign(kGameExecutableSize, 0);
  if (Status s = ReadFully(*game->file, 0, *exe); !s.ok()) return s.In("read", path);
  return Status::Ok();
}

std::string Missions(const std::vector<int>& missions) {
  if (missions.empty()) return "none";
  return MissionsText(missions);
}

// What going from one campaign to the other changes, part by part.
struct Changes {
  std::vector<int> texts, team, options, any;
  bool congrats = false;
};

Changes ChangesBetween(const ChallengeSet& from, const ChallengeSet& to) {
  Changes changes;
  auto differ = [](ConstBytes a, ConstBytes b) {
    return !std::equal(a.begin(), a.end(), b.begin());
  };
  for (int m = 1; m <= kMissions; ++m) {
    const bool texts = differ(MissionText(from, m), MissionText(to, m));
    const bool team = differ(CpuTeam(from, m), CpuTeam(to, m));
    const bool options = differ(MissionOptions(from, m), MissionOptions(to, m));
    if (texts) changes.texts.push_back(m);
    if (team) changes.team.push_back(m);
    if (options) changes.options.push_back(m);
    if (texts || team || options) changes.any.push_back(m);
  }
  changes.congrats = differ(Congrats(from), Congrats(to));
  return changes;
}

std::string ChangeList(const Changes& changes) {
  return "  texts: " + Missions(changes.texts) + "\n  team: " + Missions(changes.team) +
         "\n  options: " + Missions(changes.options) + "\n  congratulations screen: " +
         (changes.congrats ? "changes" : "unchanged") + "\n";
}

// "missions 1-3,7 and the congratulations screen"
std::string WhatChanged(const Changes& changes) {
  std::string text = changes.any.empty() ? "" : Missions(changes.any);
  if (changes.congrats) {
    text += (text.empty() ? "" : " and ") + std::string("the congratulations screen");
  }
  return text;
}

// The regions replaced by those of next, after checking under the lock that they still hold
// what was checked.
Status Replace(FileSystem& fs, OpenGame& game, const ByteVector& checked,
               const RegionBytes& next, std::string* err) {
  const RegionBytes old = RegionsOfExecutable(checked);
  RegionBytes now{};
  if (Status s = ReadGameRegions(game, &now); !s.ok()) return s;
  if (now != old) {
    return Status::Refusal(Quoted(game.path) + " changed while it was being checked; nothing " +
                           "written");
  }
  const InstallNote note = [err](const std::string& line) { *err += "quibchl: " + line + "\n"; };
  if (Status s = InstallRegions(fs, game, checked, next, note); !s.ok()) return s;
  return CloseGame(game);
}

// A backup that is the game itself (a hard link, a symbolic link to it) keeps nothing.
Status BackupIsAnotherFile(FileSystem& fs, const std::string& path, const std::string& backup) {
  FileInfo game;
  FileInfo kept;
  if (!fs.Stat(path, &game).ok() || !fs.Stat(backup, &kept).ok()) return Status::Ok();
  if (game.device != kept.device || game.inode != kept.inode) return Status::Ok();
  return Status::Refusal(Quoted(backup) + " is the same file as " + Quoted(path) +
                         " (a hard link or a symbolic link to it), not a backup of it; " +
                         "nothing written; put a copy of the game as it was there, or " +
                         "remove it");
}

bool EntryExists(FileSystem& fs, const std::string& path) {
  std::string target;
  return !fs.Means(fs.ReadLink(path, &target).error, FileCondition::kNoEntry);
}

// Something at the backup's name that could not be the game as it was (a link that leads
// nowhere, a folder, a FIFO, a file of another size) keeps nothing: installing with no backup
// at all could lose the game's own campaign, so the install is refused.
Status BackupLooksKept(FileSystem& fs, const std::string& backup) {
  FileInfo kept;
  if (fs.Stat(backup, &kept).ok() && kept.is_regular && kept.size == kGameExecutableSize) {
    return Status::Ok();
  }
  return Status::Refusal(Quoted(backup) + " is there but holds no copy of a game (" +
                         std::to_string(kGameExecutableSize) +
                         " bytes in a file), so no backup would be kept; nothing written; " +
                         "remove it, or put a copy of the game as it was there");
}

}  // namespace

Status InstallCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                      std::string* err) {
  const ChallengeSet& set = request.set;
  std::string path;
  if (Status s = LocateGame(fs, request.game, &path); !s.ok()) return s;
  if (Status s = BackupIsAnotherFile(fs, path, path + kBackupSuffix); !s.ok()) return s;
  OpenGame game;
  ByteVector exe;
  if (Status s = ReadGame(fs, path, request, err, &game, &exe); !s.ok()) return s;

  const ChallengeSet held = ExtractCampaign(exe);
  if (!request.force) {
    if (Status s = LooksLikeTheGame(Quoted(path), exe, "--force installs anyway"); !s.ok()) {
      return s;
    }
  }
  if (held == set) {
    *out += Quoted(path) + " already holds " + request.campaign + "; nothing written\n";
    return Status::Ok();
  }
  const Changes changes = ChangesBetween(held, set);
  const std::string backup = path + kBackupSuffix;
  const bool keep_backup = !EntryExists(fs, backup);
  if (!keep_backup) {
    if (Status s = BackupLooksKept(fs, backup); !s.ok()) return s;
  }
  if (request.dry_run) {
    *out += "would install " + request.campaign + " into " + Quoted(path) + ":\n" +
            ChangeList(changes);
    if (keep_backup) *out += "would keep the game as it is now in " + Quoted(backup) + "\n";
    *out += "nothing written (--dry-run)\n";
    return Status::Ok();
  }
  if (keep_backup) {
    // Written whole and flushed before the game's first byte changes.
    if (Status s = ReplaceFile(fs, backup, exe, "quibchl"); !s.ok()) {
      return s.Append("; nothing installed");
    }
    *out += "kept the game as it was in " + Quoted(backup) + "\n";
  }
  if (Status s = Replace(fs, game, exe, RegionsOfCampaign(set), err); !s.ok()) return s;
  *out += "installed " + request.campaign + " into " + Quoted(path) + ": " +
          WhatChanged(changes) + " changed\n";
  return Status::Ok();
}

Status RestoreCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                      std::string* err) {
  std::string path;
  if (Status s = LocateGame(fs, request.game, &path); !s.ok()) return s;
  const std::string backup = path + kBackupSuffix;
  if (Status s = BackupIsAnotherFile(fs, path, backup); !s.ok()) return s;
  ByteVector saved;
  const Status read = ReadWholeFile(fs, backup, &saved);
  if (read.is(StatusKind::kNotFound)) {
    return Status::Refusal("no backup of " + Quoted(path) + ": " + Quoted(backup) +
                           " is missing (quibchl install keeps one before its first change)");
  }
  if (!read.ok()) return read;
  if (saved.size() != kGameExecutableSize) {
    return Status::Refusal(Quoted(backup) + " is no backup of the game: it holds " +
                           std::to_string(saved.size()) + " bytes, not " +
                           std::to_string(kGameExecutableSize));
  }
  OpenGame game;
  ByteVector exe;
  if (Status s = ReadGame(fs, path, request, err, &game, &exe); !s.ok()) return s;

  // A backup of this game differs from it in the campaign's regions at most.
  ByteVector outside_saved = saved;
  ByteVector outside_exe = exe;
  for (const GameRegion& region : kGameRegions) {
    const auto at = static_cast<std::ptrdiff_t>(region.offset);
    std::fill_n(outside_saved.begin() + at, region.size, 0);
    std::fill_n(outside_exe.begin() + at, region.size, 0);
  }
  std::size_t differing = 0;
  for (std::size_t i = 0; i < outside_exe.size(); ++i) {
    differing += outside_saved[i] != outside_exe[i];
  }
  if (differing > 0) {
    return Status::Refusal(Quoted(backup) + " is no backup of " + Quoted(path) +
                           ": they differ in " + std::to_string(differing) +
                           (differing == 1 ? " byte" : " bytes") +
                           " outside the campaign; nothing written");
  }
  if (saved == exe) {
    *out += Quoted(path) + " already holds what " + Quoted(backup) + " holds; nothing written\n";
    return Status::Ok();
  }
  const Changes changes = ChangesBetween(ExtractCampaign(exe), ExtractCampaign(saved));
  if (request.dry_run) {
    *out += "would restore " + Quoted(path) + " from " + Quoted(backup) + ":\n" +
            ChangeList(changes) + "nothing written (--dry-run)\n";
    return Status::Ok();
  }
  if (Status s = Replace(fs, game, exe, RegionsOfExecutable(saved), err); !s.ok()) return s;
  *out += "restored " + Quoted(path) + " from " + Quoted(backup) + ": " + WhatChanged(changes) +
          " changed back\n";
  return Status::Ok();
}

}  // namespace quib
