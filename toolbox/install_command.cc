/*
 * Words for the user what the install layer found and did. InstallCommand and RestoreCommand each
 * fill an InstallOptions, make one call, put its notes on *err, and then either word the refusal
 * through Worded or compare the campaigns before and after to say what changed. StatusCommand
 * makes one call to FindGameStatus, prints a line each on the campaign, the backup and the undo
 * record, and picks an exit status from the same finding. Lines are appended to *out and *err,
 * which are never cleared here.
 */
#include "toolbox/install_command.h"

#include <algorithm>
#include <vector>

#include "base/escaped_text.h"
#include "challenge/challenge_set.h"
#include "install/game_files.h"
#include "install/install.h"
#include "install/installed_campaign.h"
#include "toolbox/bulk_edit.h"

namespace quib {
namespace {

std::string Quoted(const std::string& path) { return QuotedName(path); }

// An empty list becomes "none" so that each row of ChangeList has something after its colon.
// WhatChanged tests for an empty list itself and so never prints "none".
std::string Missions(const std::vector<int>& missions) {
  if (missions.empty()) return "none";
  return MissionsText(missions);
}

// What going from one campaign to the other changes, part by part.
struct Changes {
  // A mission stands in any once, however many of its parts differ: if mission 5's team and
  // options both change, 5 is in team, in options and once in any.
  std::vector<int> texts, team, options, any;
  bool congrats = false;
};

Changes ChangesBetween(const ChallengeSet& from, const ChallengeSet& to) {
  Changes changes;
  // std::equal is given no end for b, so b must be at least as long as a. Each pair below comes
  // from the same accessor for the same mission, once for each campaign.
  auto differ = [](ConstBytes a, ConstBytes b) {
    return !std::equal(a.begin(), a.end(), b.begin());
  };
  // Missions count from 1, and going up in order leaves the lists sorted, as text such as "1-3,7"
  // needs.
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
  // Gives an empty string when nothing differs, which would leave a gap in the sentence around it.
  // The commands call it after ruling out result.already. With no mission changed and the screen
  // changed, the text is just "the congratulations screen".
  std::string text = changes.any.empty() ? "" : Missions(changes.any);
  if (changes.congrats) {
    text += (text.empty() ? "" : " and ") + std::string("the congratulations screen");
  }
  return text;
}

// The options of install and restore as quibchl gives them: its notes on *err.
InstallOptions OptionsOf(const InstallRequest& request, std::string* err) {
  InstallOptions options;
  options.game = request.game;
  options.program = "quibchl";
  // The closure keeps the pointer err, so the string must outlive the options. Both callers use
  // the options within the call that was given err.
  options.note = [err](const std::string& line) { *err += "quibchl: " + line + "\n"; };
  options.at_once = request.at_once;
  options.dry_run = request.dry_run;
  return options;
}

// The refusal of a game not found in the current folder, where matches are the names that
// match qbst.exe without regard to case.
Status NoGameHere(const std::vector<std::string>& matches) {
  // The matches are listed when there are any, because then the user has to choose a name;
  // otherwise changing folder may help as well, and the line says so.
  std::string line = std::string("no ") + kGameExecutable + " in the current folder";
  if (!matches.empty()) {
    line += ", and " + std::to_string(matches.size()) +
            " names match it without regard to case:";
    for (std::size_t i = 0; i < matches.size(); ++i) line += (i == 0 ? " " : ", ") + matches[i];
    line += "; name the game executable";
  } else {
    line += "; name the game executable or run in the game's folder";
  }
  return Status::Refusal(line);
}

// The refusals quibchl words itself, from what the install found; any other outcome as is.
Status Worded(const Status& status, const InstallResult& result) {
  // The name is empty when no executable was settled on. A game the user named that is not there
  // has a name to report, so its status passes through unchanged.
  if (result.stop == InstallStop::kNoGame && result.game.empty()) return NoGameHere(result.matches);
  if (result.stop == InstallStop::kNotTheGame) {
    return NotLikeTheGame(Quoted(result.game), result.missing, "--force installs anyway");
  }
  return status;
}

}  // namespace

Status InstallCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                      std::string* err) {
  InstallOptions options = OptionsOf(request, err);
  // These five fields are what sets install apart from restore, which leaves them at their
  // defaults.
  options.campaign = request.set;
  options.recognise = !request.force;
  options.keep_backup = true;
  options.only_changes = true;
  options.check_again = true;
  // A dry run's line on an undo record beside the game comes first, as extract says it.
  InstallResult result;
  const Status status = InstallCampaign(fs, options, &result);
  // Printed before the status is looked at, so that the note on an undo record is seen even when
  // the install is refused.
  if (!result.pending.empty()) *err += "quibchl: " + result.pending + "\n";
  const std::string game = Quoted(result.game);
  const std::string backup = Quoted(result.backup);
  // This too comes before the status check: the backup can have been kept and the install have
  // failed after it, and the user should know of the new file. In a dry run backup_kept means that
  // a backup would be kept, which is said further down.
  if (result.backup_kept && !request.dry_run) {
    *out += "kept the game as it was in " + backup + "\n";
  }
  if (!status.ok()) return Worded(status, result);
  // before and after are read after the status check, so a refused install never has its campaigns
  // compared.
  const Changes changes = ChangesBetween(result.before, result.after);
  if (result.already) {
    *out += game + " already holds " + request.campaign + "; nothing written\n";
  } else if (request.dry_run) {
    *out += "would install " + request.campaign + " into " + game + ":\n" +
            ChangeList(changes);
    if (result.backup_kept) *out += "would keep the game as it is now in " + backup + "\n";
    *out += "nothing written (--dry-run)\n";
  } else {
    *out += "installed " + request.campaign + " into " + game + ": " +
            WhatChanged(changes) + " changed\n";
  }
  return Status::Ok();
}

Status RestoreCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                      std::string* err) {
  const InstallOptions options = OptionsOf(request, err);
  InstallResult result;
  const Status status = RestoreGame(fs, options, &result);
  if (!result.pending.empty()) *err += "quibchl: " + result.pending + "\n";
  if (!status.ok()) return Worded(status, result);
  const std::string game = Quoted(result.game);
  const std::string backup = Quoted(result.backup);
  const Changes changes = ChangesBetween(result.before, result.after);
  if (result.already) {
    *out += game + " already holds what " + backup + " holds; nothing written\n";
  } else if (request.dry_run) {
    *out += "would restore " + game + " from " + backup + ":\n" + ChangeList(changes) +
            "nothing written (--dry-run)\n";
  } else {
    *out += "restored " + game + " from " + backup + ": " + WhatChanged(changes) +
            " changed back\n";
  }
  return Status::Ok();
}

// The order of the tests matters. A match with the campaign asked about wins over a match with the
// backup's, and the count of regions is given only when a campaign was asked about. With none
// asked about, the backup is the one thing left to compare with, and without a backup of this game
// the line says that nothing can be told.
std::string HeldCampaignLine(const GameFinding& finding, const std::string& campaign) {
  const std::string backup = Quoted(finding.backup);
  const std::string backups =
      "its backup " + backup + " holds (nothing installed, or put back since)";
  if (finding.holds == HeldCampaign::kGiven) return "the game holds " + campaign;
  if (!campaign.empty()) {
    const std::size_t regions = DifferingRegions(finding);
    std::string line = "the game holds another campaign than " + campaign + ": " +
                       std::to_string(regions) + (regions == 1 ? " region differs" : " regions differ");
    if (finding.holds == HeldCampaign::kBackups) line += "; it is the one " + backups;
    return line;
  }
  if (finding.holds == HeldCampaign::kBackups) return "the game holds the campaign " + backups;
  if (finding.backup_state == BackupState::kOfThisGame) {
    return "the game holds another campaign than its backup " + backup + ", installed since";
  }
  return "the game holds a campaign; with no backup of this game, whether it is the game's own "
         "cannot be told";
}

namespace {

// The line on the backup of finding's game.
std::string BackupLine(const GameFinding& finding) {
  const std::string game = Quoted(finding.game);
  const std::string backup = Quoted(finding.backup);
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new BackupState here. The return after the switch is for a value outside the list.
  switch (finding.backup_state) {
    case BackupState::kOfThisGame:
      return "its backup " + backup + " is this game as it was: every byte outside the "
             "campaign is the same";
    case BackupState::kMissing:
      return "no backup: " + backup + " is missing (quibchl install keeps one before its first "
             "change)";
    case BackupState::kOfAnother:
      return backup + " is no backup of " + game + ": they differ in " +
             std::to_string(finding.differing) + (finding.differing == 1 ? " byte" : " bytes") +
             " outside the campaign";
    case BackupState::kNoGame:
      return backup + " is there but holds no copy of a game (" +
             std::to_string(kGameExecutableSize) + " bytes in a file)";
    case BackupState::kIsTheGame:
      return backup + " is the same file as " + game + " (a hard link or a symbolic link to " +
             "it), not a backup of it";
  }
  return "";
}

}  // namespace

Status StatusCommand(FileSystem& fs, const InstallRequest& request, std::string* out,
                     std::string* err) {
  const ChallengeSet& campaign = request.set;
  const bool given = !request.campaign.empty();
  GameFinding finding;
  // The null pointer says that no campaign was asked about. request.set exists either way, so
  // passing it unasked would compare the game with a set nobody chose.
  if (Status s = FindGameStatus(fs, request.game, given ? &campaign : nullptr, &finding);
      !s.ok()) {
    // The line about the current folder fits only when the user named no game and none was found.
    // With a named game the status already says what is wrong with it.
    return finding.game.empty() && request.game.empty() ? NoGameHere(finding.matches) : s;
  }
  const std::string game = Quoted(finding.game) + ": ";
  *out += game + HeldCampaignLine(finding, given ? request.campaign : "") + "\n";
  *out += game + BackupLine(finding) + "\n";
  if (finding.pending == UndoRecordState::kNone) {
    *out += game + "no install into it was interrupted: no undo record " +
            Quoted(finding.record) + "\n";
  } else {
    *out += game + PendingInstallLine(finding.game, finding.record, finding.pending) + "\n";
  }
  // Anything at the undo record's name outranks the other findings: a game that holds the very
  // campaign asked about still gives 203. The three lines are already on *out by now, so the rest
  // of the finding is not lost.
  if (finding.pending != UndoRecordState::kNone) return Status::Finding(kStatusUndoRecord);
  switch (finding.holds) {
    case HeldCampaign::kGiven: return Status::Ok();
    case HeldCampaign::kBackups: return Status::Finding(kStatusAsItsBackup);
    case HeldCampaign::kAnother: break;
  }
  // What is left is a campaign that is neither the one asked about nor the backup's: 201 with a
  // backup of this game, and 202 when the backup is missing, of another game, no copy of a game,
  // or the game itself.
  return Status::Finding(finding.backup_state == BackupState::kOfThisGame ? kStatusInstalled
                                                                          : kStatusNoBackup);
}

}  // namespace quib
