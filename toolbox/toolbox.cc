/*
 * Runs one quibchl command from its words to a Status. RunToolbox looks the first word up in
 * kCommands, ParseArguments turns the others into an Arguments under that command's option bits
 * and file counts, and the command's handler does the work. Handlers share one Context: they read
 * through ReadInput, ReadCampaign or ReadGame, and write through WriteOutput or WriteEdited, which
 * treat "-" as a standard stream. Output and notes collect in two strings; a refusal travels back
 * as the Status, and its message is printed once, at the end.
 */
#include "toolbox/toolbox.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/command_line.h"
#include "base/escaped_text.h"
#include "base/status.h"
#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "install/game_files.h"
#include "install/game_status.h"
#include "install/install.h"
#include "install/installed_campaign.h"
#include "install/patch_map.h"
#include "toolbox/bulk_edit.h"
#include "toolbox/campaign_io.h"
#include "toolbox/check.h"
#include "toolbox/compare.h"
#include "toolbox/git_setup.h"
#include "toolbox/install_command.h"
#include "toolbox/json_form.h"
#include "toolbox/listing.h"
#include "toolbox/merge.h"
#include "toolbox/report.h"
#include "toolbox/share_code.h"

namespace quib {
namespace {

constexpr char kProgram[] = "quibchl";

// The options a command may take.
enum Option : unsigned {
  // Each option is a bit of its own, so a command's row can join several with |, and
  // ParseArguments can record the value options it has seen in one number. A new option takes the
  // next power of two.
  kNone = 0, kForce = 1, kMission = 2, kAll = 4, kFrom = 8, kTo = 16, kDryRun = 32, kAsIs = 64,
  kAgainst = 128, kCampaign = 256, kOutput = 512, kTheirs = 1024,
};

// A parsed command line: the file names (and for set and copy, what follows the file) in order
// and the options given.
struct Arguments {
  // Their number has been checked against the command's min_files and max_files before a handler
  // runs, so a handler may index up to its minimum without looking. For unshare the first entry is
  // the code itself.
  std::vector<std::string> files;
  bool force = false;
  // Zero can stand for absence because MissionNumber accepts 1 to 25 and nothing else; the same
  // holds for from.
  int mission = 0;  // 0: every mission
  bool all = false;
  int from = 0;  // 0: not given
  std::vector<int> to;
  bool dry_run = false;
  bool as_is = false;
  // An empty string can mean absence because ParseArguments refuses an empty value for --against,
  // --campaign and -o.
  std::string against;  // empty: not given
  std::string campaign;  // empty: not given
  std::string output;   // -o; empty: not given
  bool theirs = false;
};

// What one run shares among its helpers and handler. It borrows everything it points to, so those
// objects must outlive the run, and input_read is the one member that changes as state: it is set
// when standard input is first taken.
struct Context {
  FileSystem& fs;
  StandardInput* in;  // nullptr: none
  std::string& out;
  std::string& err;  // notes, each line starting "quibchl: "
  bool input_read = false;
  InstallNote at_once = nullptr;  // lines seen as they happen; empty: into err
  const FileInfo* output = nullptr;  // the file standard output is; nullptr: not known
  Programs* programs = nullptr;  // the programs a command may start; nullptr: none
};

// The name that stands for standard input or output in place of a file.
constexpr char kStandardStream[] = "-";

// How messages name a file.
std::string Shown(const std::string& name) {
  // Standard input is named in plain words without quotes, so that a message does not look as if
  // it spoke of a file called "-".
  return name == kStandardStream ? std::string("standard input") : QuotedName(name);
}

// Refuses a file to read that is standard output too (`1<>FILE`, `>>FILE`), as WriteWholeFile
// refuses a named output that is an input: what the command prints would land on it.
Status OutputIsNot(const Context& context, const std::string& name) {
  // Compares by file identity, not by name, so another path or a link to the same file is caught
  // too. ReadInput and ReadGame call it before they open a named file, and GameIsAFile before the
  // game is changed.
  const FileInfo* output = context.output;
  FileInfo info;
  // A pipe or terminal cannot be overwritten this way, so it passes. A name that cannot be looked
  // up passes as well: the command's own access to it then reports what is wrong. When the
  // output's device is given as 0, it is left out and the inode alone decides.
  if (output == nullptr || !output->is_regular || !context.fs.Stat(name, &info).ok() ||
      (output->device != 0 && info.device != output->device) || info.inode != output->inode) {
    return Status::Ok();
  }
  return Status::Refusal("standard output is the same file as the input " + QuotedName(name) +
                         "; nothing was written");
}

// Reads name whole: a file, or standard input for "-".
Status ReadInput(Context& context, const std::string& name, std::vector<std::uint8_t>* data) {
  if (name != kStandardStream) {
    if (Status s = OutputIsNot(context, name); !s.ok()) return s;
    return ReadWholeFile(context.fs, name, data);
  }
  // One flag serves the whole run, so in "diff - -" the first campaign takes the stream and the
  // second read is refused, instead of finding an empty stream. A run started without a standard
  // input is refused in the same way.
  if (context.in == nullptr || context.input_read) {
    return Status::Refusal("standard input can be read only once: give '-' for one file only");
  }
  // Set before the read, so that a read which fails part of the way also counts as the one
  // allowed.
  context.input_read = true;
  // The most read, as from a file.
  if (Status s = context.in->ReadAll(kLargestInput, data); !s.ok()) {
    return s.Cannot("read the standard input");
  }
  // ReadAll stops once it holds more than the limit, so a size above it means there was too much,
  // not how much. Exactly kLargestInput bytes are still accepted.
  if (data->size() > kLargestInput) {
    return Status::Refusal("standard input holds more than " + std::to_string(kLargestInput) +
                           " bytes, more than a campaign or a game executable");
  }
  return Status::Ok();
}

// Reads a campaign as the editor opens it; a line on standard error says what a longer file
// held past the campaign. *data, when given, gets every byte read.
Status ReadCampaign(Context& context, const std::string& name, ChallengeSet* set,
                    std::vector<std::uint8_t>* data = nullptr) {
  // The whole input is kept here first, because set has room for the campaign alone while the note
  // and the caller may need the full length.
  std::vector<std::uint8_t> bytes;
  if (Status s = ReadInput(context, name, &bytes); !s.ok()) return s;
  std::string note;
  if (Status s = CampaignFromBytes(Shown(name), bytes, CampaignSize::kAsTheEditor, set, &note);
      !s.ok()) {
    return s;
  }
  // The note is added as soon as the campaign is accepted, so it stays on standard error even if a
  // later step of the command fails.
  if (!note.empty()) context.err += std::string(kProgram) + ": " + note + "\n";
  // Moved last, when nothing here needs the bytes any more; after a refusal *data is left as it
  // was.
  if (data != nullptr) *data = std::move(bytes);
  return Status::Ok();
}

// Reads a game executable whole: a file, or standard input for "-".
Status ReadGame(Context& context, const std::string& name, std::vector<std::uint8_t>* exe) {
  // A named executable goes through the install code's own reader. From standard input the bytes
  // come by ReadInput, so the size has to be checked here before any handler reads the campaign
  // out of them.
  if (name != kStandardStream) {
    if (Status s = OutputIsNot(context, name); !s.ok()) return s;
    return ReadGameExecutable(context.fs, name, exe);
  }
  if (Status s = ReadInput(context, name, exe); !s.ok()) return s;
  return CheckGameSize(Shown(name), exe->size());
}

// Writes data as the whole of name, or to standard output for "-".
Status WriteOutput(Context& context, const std::string& name, ConstBytes data, bool replace,
                   std::span<const std::string> inputs = {}) {
  // replace and inputs matter for a named file alone. inputs lists the names the command read
  // from, which the output may not be, even with replace; a command that means to write over its
  // own input must leave that name out.
  if (name != kStandardStream) return WriteWholeFile(context.fs, name, data, replace, inputs);
  context.out.append(data.begin(), data.end());
  return Status::Ok();
}

// Runs one command with its arguments checked for number. A failure's message is printed as
// error lines; differences found (diff, check) print nothing more.
using Handler = Status (*)(Context&, const Arguments&);

// One row of the command table, which drives parsing, help and dispatch alike. min_files and
// max_files count the words that are neither options nor option values, including the NAME=VALUE
// words of set and the parts of copy.
struct Command {
  std::string_view name;
  std::string_view synopsis;  // after "quibchl "
  std::string_view summary;   // one line for the command list
  std::string_view help;      // the rest of --help
  unsigned options;
  std::size_t min_files;
  std::size_t max_files;
  Handler run;
};

// The same kind of status as other refusals; the name marks the places where the command line
// itself is at fault.
Status UsageError(std::string message) { return Status::Refusal(std::move(message)); }

Status New(Context& context, const Arguments& args) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return WriteOutput(context, args.files[0], set.bytes, args.force);
}

Status Export(Context& context, const Arguments& args) {
  ChallengeSet set;
  if (Status s = ReadCampaign(context, args.files[0], &set); !s.ok()) return s;
  context.out += CampaignToJson(set);
  return Status::Ok();
}

Status Import(Context& context, const Arguments& args) {
  const std::string& json_name = args.files[0];
  std::vector<std::uint8_t> text;
  if (Status s = ReadInput(context, json_name, &text); !s.ok()) return s;
  ChallengeSet set;
  // The JSON text is viewed in place without a copy, so text must stay alive and unchanged until
  // the call returns.
  const std::vector<std::string> errors = CampaignFromJson(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &set);
  // Errors are gathered and reported together, one line each with the input's name in front, so a
  // person can correct them in one go. Nothing has been written at this point.
  if (!errors.empty()) {
    std::string message;
    for (const std::string& error : errors) {
      if (!message.empty()) message += '\n';
      message += Shown(json_name) + ": " + error;
    }
    return Status::Refusal(message);
  }
  return WriteOutput(context, args.files[1], set.bytes, args.force,
                     std::span(args.files).first(1));
}


// What an undo record beside the game executable name means for its image exe: the line, or
// "" when there is none (or the game is standard input).
Status PendingInstall(Context& context, const std::string& name, const std::vector<std::uint8_t>& exe,
                      std::string* line) {
  // Cleared first, so that an empty line reliably means that nothing is pending, whatever the
  // caller's string held. A game from standard input has no folder beside it to look in, so it
  // ends here.
  line->clear();
  if (name == kStandardStream) return Status::Ok();
  Status failure;
  *line = PendingInstallLine(context.fs, name, exe, &failure);
  return failure;
}

Status Extract(Context& context, const Arguments& args) {
  std::vector<std::uint8_t> exe;
  // The steps run from reading to writing with each refusal before the output is touched. The undo
  // record is looked at before the game's shape, so an executable left half changed is reported as
  // an interrupted install even where it would also fail the second test.
  if (Status s = ReadGame(context, args.files[0], &exe); !s.ok()) return s;
  std::string pending;
  if (Status s = PendingInstall(context, args.files[0], exe, &pending); !s.ok()) return s;
  if (!pending.empty()) {
    if (!args.as_is) {
      return Status::Refusal(pending + "; nothing written (--as-is extracts the campaign it " +
                             "holds as it stands)");
    }
    // With --as-is the same finding is a note on standard error and extraction goes on, so the
    // campaign may be a mixture of two, but not without word of it.
    context.err += std::string(kProgram) + ": " + pending + "\n";
  }
  if (!args.as_is) {
    if (Status s = LooksLikeTheGame(Shown(args.files[0]), exe,
                                    "--as-is extracts the campaign it holds as it stands");
        !s.ok()) {
      return s;
    }
  }
  const ChallengeSet set = ExtractCampaign(exe);
  return WriteOutput(context, args.files[1], set.bytes, args.force,
                     std::span(args.files).first(1));
}

Status Show(Context& context, const Arguments& args) {
  ChallengeSet set;
  if (Status s = ReadCampaign(context, args.files[0], &set); !s.ok()) return s;
  // Mission 0 means that --mission was not given, which lists the whole campaign.
  context.out += args.mission != 0 ? ListMission(set, args.mission) : ListCampaign(set);
  return Status::Ok();
}

Status Diff(Context& context, const Arguments& args) {
  ChallengeSet a;
  ChallengeSet b;
  if (Status s = ReadCampaign(context, args.files[0], &a); !s.ok()) return s;
  if (Status s = ReadCampaign(context, args.files[1], &b); !s.ok()) return s;
  const std::vector<std::string> lines = CompareCampaigns(a, b);
  for (const std::string& line : lines) context.out += line + "\n";
  // Differences is not ok but carries no message to print: the lines are already in the output,
  // and the status alone tells a script that the campaigns differ.
  return lines.empty() ? Status::Ok() : Status::Differences();
}

Status Check(Context& context, const Arguments& args) {
  const std::string& name = args.files[0];
  std::vector<std::uint8_t> data;
  ChallengeSet set;
  // Takes the raw bytes as well, because CheckCampaignFile needs the file's real length, which set
  // no longer shows.
  if (Status s = ReadCampaign(context, name, &set, &data); !s.ok()) return s;
  const std::vector<std::string> problems = CheckCampaignFile(Shown(name), data.size(), set);
  for (const std::string& problem : problems) context.out += problem + "\n";

  // Only the campaign's own faults are problems; a game that holds another campaign, or an
  // interrupted install beside it, is reported all the same.
  bool reported = !problems.empty();
  if (args.files.size() == 2) {
    const std::string& exe_name = args.files[1];
    std::vector<std::uint8_t> exe;
    // If the game cannot be read the command fails here, but the campaign's problems found so far
    // are already in the output.
    if (Status s = ReadGame(context, exe_name, &exe); !s.ok()) return s;
    GameFinding finding;
    // A game from standard input is passed with an empty name, as it has no place in the file
    // system where an undo record or backup could stand beside it.
    if (Status s = FindGameStatusOf(context.fs, exe_name == kStandardStream ? "" : exe_name, exe,
                                    &set, &finding);
        !s.ok()) {
      return s;
    }
    const std::string game = Shown(exe_name) + ": ";
    if (finding.pending != UndoRecordState::kNone) {
      reported = true;
      context.out +=
          game + PendingInstallLine(finding.game, finding.record, finding.pending) + "\n";
    }
    context.out += game + HeldCampaignLine(finding, Shown(name)) + "\n";
    // Anything but the given campaign counts as something to report, including the game still
    // holding its backup's campaign.
    reported = reported || finding.holds != HeldCampaign::kGiven;
    for (const InstalledRegion& region : finding.regions) {
      // Regions without a differing byte are left out, so a game that holds the campaign gives the
      // one line above and no more.
      if (region.differing_bytes == 0) continue;
      std::string line = game + region.name + " at " + std::to_string(region.first) + ".." +
                         std::to_string(region.last) + ": " +
                         std::to_string(region.differing_bytes) +
                         (region.differing_bytes == 1 ? " byte differs" : " bytes differ");
      if (!region.missions.empty()) line += ", in " + MissionsText(region.missions);
      context.out += line + "\n";
    }
  }
  context.out += ProblemCount(problems.size()) + "\n";
  return reported ? Status::Differences() : Status::Ok();
}

// Writes an edited campaign back to name and prints one line per field that changed (on
// standard error when the campaign goes to standard output). A file nothing changed in is
// left as it is.
Status WriteEdited(Context& context, const std::string& name, const ChallengeSet& before,
                   const ChallengeSet& after) {
  // Changes are found by comparing the campaigns before and after, not by what was asked for, so
  // setting a field to the value it already has counts as no change.
  const std::vector<std::string> lines = CompareCampaigns(before, after);
  const bool to_output = name == kStandardStream;
  // Standard output gets the campaign even when nothing changed, since whatever reads the pipe
  // needs the bytes; a file in that case is not written at all.
  if (!lines.empty() || to_output) {
    // The target is the file the campaign came from, so replacing it is the purpose: it is allowed
    // without --force, and no inputs are named, as WriteWholeFile would refuse to write over one.
    // The report comes after, so a failed write does not claim changes.
    if (Status s = WriteOutput(context, name, after.bytes, true); !s.ok()) return s;
  }
  // When the campaign's bytes go to standard output, report lines there would corrupt them, so the
  // report moves to standard error.
  std::string& report = to_output ? context.err : context.out;
  if (lines.empty()) report += (to_output ? std::string("the campaign") : Shown(name)) + ": nothing changed\n";
  for (const std::string& line : lines) report += line + "\n";
  return Status::Ok();
}

// Joins with newlines between the errors and none after the last. PrintError starts a line after
// each newline, so one at the end would print an empty "quibchl: " line.
std::string ErrorLines(const std::vector<std::string>& errors) {
  std::string message;
  for (const std::string& error : errors) message += (message.empty() ? "" : "\n") + error;
  return message;
}

Status Set(Context& context, const Arguments& args) {
  const std::string& name = args.files[0];
  // What follows the file name: the NAME=VALUE words. The table asks for at least two words, so
  // there is one or more of these.
  const std::vector<std::string> words(args.files.begin() + 1, args.files.end());
  std::vector<int> missions;
  if (args.all) {
    for (int m = 1; m <= kMissions; ++m) missions.push_back(m);
  } else if (args.mission != 0) {
    missions.push_back(args.mission);
  } else if (NamesMissionField(words)) {
    return UsageError("which missions? give --mission N or --all");
  }
  ChallengeSet set;
  if (Status s = ReadCampaign(context, name, &set); !s.ok()) return s;
  // The copy WriteEdited compares with; it must be taken before SetFields changes set.
  const ChallengeSet before = set;
  // On errors set may be dropped as it is: it lives in memory, and the file has not been touched.
  if (std::vector<std::string> errors = SetFields(set, missions, words, args.force);
      !errors.empty()) {
    return Status::Refusal(ErrorLines(errors));
  }
  return WriteEdited(context, name, before, set);
}

Status Copy(Context& context, const Arguments& args) {
  const std::string& name = args.files[0];
  // The table cannot express that these two options are required, so the handler checks them. The
  // count of words is already known to cover the file and at least one part.
  if (args.from == 0 || args.to.empty()) {
    return UsageError("copy needs --from M and --to LIST");
  }
  std::vector<CopyPart> parts;
  std::vector<std::string> errors;
  // Starts at 1 because entry 0 is the file. Each unknown part is collected, so that one run names
  // them all, and the refusal comes before any reading.
  for (std::size_t i = 1; i < args.files.size(); ++i) {
    if (std::optional<CopyPart> part = ParseCopyPart(args.files[i])) {
      parts.push_back(*part);
    } else {
      errors.push_back(QuotedName(args.files[i]) + " is no part to copy (" + kCopyPartNames + ")");
    }
  }
  if (!errors.empty()) return UsageError(ErrorLines(errors));
  ChallengeSet set;
  if (Status s = ReadCampaign(context, name, &set); !s.ok()) return s;
  const ChallengeSet before = set;
  // CopyParts works on the campaign in memory and checks what it copies; if it reports anything,
  // the function returns before WriteEdited and the file keeps its bytes.
  if (std::vector<std::string> errors = CopyParts(set, args.from, args.to, parts, args.force);
      !errors.empty()) {
    return Status::Refusal(ErrorLines(errors));
  }
  return WriteEdited(context, name, before, set);
}

// The game install and restore change in place, named or found as qbst.exe: no standard stream
// can be it, and standard output must not be it or its backup.
Status GameIsAFile(const Context& context, const std::string& given) {
  if (given == kStandardStream) {
    return Status::Refusal("the game executable cannot be standard input: install and restore "
                           "change it in place; give a file named - as ./-");
  }
  std::string game = given;
  // With no name given, the search is made in the current folder just to learn which file to
  // compare with standard output. The command receives the empty name as it was and does its own
  // search.
  if (game.empty()) {
    std::vector<std::string> matches;
    FindGameExecutable(context.fs, ".", &game, &matches);
    if (game.empty()) return Status::Ok();  // the command says what is missing
  }
  // Both files are compared, because an install may write the backup as well as the game, and
  // standard output redirected onto either would end up mixed into it.
  if (Status s = OutputIsNot(context, game); !s.ok()) return s;
  return OutputIsNot(context, game + kBackupSuffix);
}

// The campaign is read here, a file or standard input, as every command reads one.
Status Install(Context& context, const Arguments& args) {
  const std::string game = args.files.size() > 1 ? args.files[1] : "";
  // Tested before the campaign is read, so a command line that cannot work neither waits for
  // standard input nor uses it up.
  if (Status s = GameIsAFile(context, game); !s.ok()) return s;
  InstallRequest request{Shown(args.files[0]), game, args.force, args.dry_run, context.at_once,
                         {}};
  // The campaign is read in full before InstallCommand runs, so one that cannot be read stops the
  // command while the game is still untouched.
  if (Status s = ReadCampaign(context, args.files[0], &request.set); !s.ok()) return s;
  return InstallCommand(context.fs, request, &context.out, &context.err);
}

Status Report(Context& context, const Arguments& args) {
  const std::string& name = args.files[0];
  std::vector<std::uint8_t> data;
  ChallengeSet set;
  if (Status s = ReadCampaign(context, name, &set, &data); !s.ok()) return s;
  ChallengeSet old;
  if (!args.against.empty()) {
    // Read after the campaign itself, so with "-" for both, the campaign gets standard input and
    // this read is refused.
    if (Status s = ReadCampaign(context, args.against, &old); !s.ok()) return s;
  }
  ReportRequest request;
  request.name = Shown(name);
  request.set = &set;
  request.check = CheckCampaignFile(Shown(name), data.size(), set);
  // The count is worked out before the line is appended, so it covers the problems alone: with
  // three of them it says three and becomes the fourth entry.
  request.check.push_back(ProblemCount(request.check.size()));
  if (!args.against.empty()) {
    request.old_name = Shown(args.against);
    // request holds pointers to set and old, not copies, so both must live until CampaignReport
    // has returned. Without --against the old campaign is not handed over.
    request.old = &old;
  }
  const std::string page = CampaignReport(request);
  // Both campaigns are named as inputs, so REPORT.html cannot be either of them, even with
  // --force.
  std::vector<std::string> inputs{name};
  if (!args.against.empty()) inputs.push_back(args.against);
  return WriteOutput(context, args.files.size() > 1 ? args.files[1] : kStandardStream,
                     ConstBytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()),
                     args.force, inputs);
}

Status GameStatus(Context& context, const Arguments& args) {
  // Without --campaign the name stays empty and request.set is not filled from any file; the game
  // alone is then looked at.
  InstallRequest request{args.campaign.empty() ? "" : Shown(args.campaign),
                         args.files.empty() ? "" : args.files[0], false, false, nullptr, {}};
  if (!args.campaign.empty()) {
    if (Status s = ReadCampaign(context, args.campaign, &request.set); !s.ok()) return s;
  }
  return StatusCommand(context.fs, request, &context.out, &context.err);
}

Status Restore(Context& context, const Arguments& args) {
  // The request type is shared with install; the campaign's name is empty and force is off, as
  // restore takes neither.
  const InstallRequest request{"", args.files.empty() ? "" : args.files[0], false, args.dry_run,
                               context.at_once, {}};
  if (Status s = GameIsAFile(context, request.game); !s.ok()) return s;
  return RestoreCommand(context.fs, request, &context.out, &context.err);
}

Status Share(Context& context, const Arguments& args) {
  ChallengeSet set;
  if (Status s = ReadCampaign(context, args.files[0], &set); !s.ok()) return s;
  // ShareCode gives the line without its end, so the newline is added here.
  context.out += ShareCode(set) + "\n";
  return Status::Ok();
}

Status Unshare(Context& context, const Arguments& args) {
  std::string code = args.files[0];
  if (code == kStandardStream) {
    std::vector<std::uint8_t> text;
    if (Status s = ReadInput(context, code, &text); !s.ok()) return s;
    // The text is taken over unchanged, line breaks and all, since the reader of share codes skips
    // whitespace. A wrapped code from a file or a pipe therefore works as it is.
    code.assign(text.begin(), text.end());
  }
  ChallengeSet set;
  ShareCodeFault fault;
  // fault has to be passed but is not looked at here: the status already carries a line that says
  // which fault it is.
  if (Status s = CampaignFromShareCode(code, &set, &fault); !s.ok()) return s;
  return WriteOutput(context, args.files[1], set.bytes, args.force);
}

// Whether two names lead to one file that exists (device and inode).
bool SameFile(FileSystem& fs, const std::string& a, const std::string& b) {
  // Both names must be found for a match, so an output that does not exist yet is simply a
  // different file. Comparing identity and not names makes "./a.chl" and "a.chl" count as one.
  FileInfo first;
  FileInfo second;
  return a != kStandardStream && b != kStandardStream && fs.Stat(a, &first).ok() &&
         fs.Stat(b, &second).ok() && first.device == second.device && first.inode == second.inode;
}

Status Merge(Context& context, const Arguments& args) {
  ChallengeSet base;
  ChallengeSet ours;
  ChallengeSet theirs;
  // All three are read into memory before anything is written, which is what makes it possible to
  // write the result over one of them.
  if (Status s = ReadCampaign(context, args.files[0], &base); !s.ok()) return s;
  if (Status s = ReadCampaign(context, args.files[1], &ours); !s.ok()) return s;
  if (Status s = ReadCampaign(context, args.files[2], &theirs); !s.ok()) return s;
  const MergedCampaign merged = MergeCampaigns(base, ours, theirs, args.theirs);
  // git's driver writes the result over OURS (%A): that one input may be replaced.
  const std::string output = args.output.empty() ? kStandardStream : args.output;
  // False for standard output and for a file that does not exist yet.
  const bool over_ours = SameFile(context.fs, output, args.files[1]);
  // BASE and THEIRS are protected in each case, even with --force. OURS joins them unless it is
  // the output, in which case naming it would make WriteWholeFile refuse the very write that git's
  // driver asks for.
  std::vector<std::string> inputs{args.files[0], args.files[2]};
  if (!over_ours) inputs.push_back(args.files[1]);
  // The merged campaign is written before any conflict is listed, so it is there in full even when
  // the command ends with Differences.
  if (Status s = WriteOutput(context, output, merged.set.bytes, args.force || over_ours, inputs);
      !s.ok()) {
    return s;
  }
  for (const MergeConflict& conflict : merged.conflicts) {
    // Conflicts go to standard error because standard output may be carrying the campaign's bytes.
    context.err += std::string(kProgram) + ": conflict: " + ConflictLine(conflict) + "\n";
  }
  if (merged.conflicts.empty()) return Status::Ok();
  const std::size_t count = merged.conflicts.size();
  context.err += std::string(kProgram) + ": " + std::to_string(count) +
                 (count == 1 ? " conflict" : " conflicts") + ": the merged campaign holds " +
                 (args.theirs ? "theirs" : "ours") + " there\n";
  // Not ok, so that the exit status is not zero: git takes that from a merge driver as a file left
  // in conflict.
  return Status::Differences();
}

Status SetUpGit(Context& context, const Arguments& args) {
  // Programs are handed in by one of the public forms of RunToolbox; under the others there is
  // nothing to start git with, and the command stops before it changes a file.
  if (context.programs == nullptr) return Status::Refusal("git-setup cannot start git here");
  return GitSetup(context.fs, *context.programs, args.dry_run, &context.out);
}

// The one place where a command is declared: the list, the help, the parser and the dispatch read
// it. The command list prints in this order. An option works when its bit is in the row, so a bit
// added here must go with a handler that heeds it. set and copy take any number of words from two
// up, hence SIZE_MAX.
constexpr Command kCommands[] = {
    {"new", "new [--force] FILE", "write the default campaign to FILE",
     "Writes the campaign a new challenge file starts from (25 missions, the\n"
     "congratulations screen) to FILE, 15105 bytes.\n"
     "\n"
     "  --force   replace FILE if it exists\n",
     kForce, 1, 1, New},
    {"extract", "extract [--force] [--as-is] GAME.EXE FILE",
     "write the campaign held in a game executable to FILE",
     "Reads the campaign that the game executable GAME.EXE (491805 bytes) holds\n"
     "and writes it to the challenge file FILE: the exact inverse of quibpatch,\n"
     "so that quibpatch FILE changes no byte of that executable. The executable\n"
     "must look like the game, as for install: a NUL in each of the 285 places\n"
     "where a campaign keeps one; and no install into it may be pending (an\n"
     "undo record beside it, left by an interrupted install).\n"
     "\n"
     "  --force   replace FILE if it exists\n"
     "  --as-is   take the executable as it stands, whether or not it looks like\n"
     "            the game, and though an interrupted install left it mixed\n",
     kForce | kAsIs, 2, 2, Extract},
    {"show", "show [--mission N] FILE", "list the campaign in FILE under the editor's labels",
     "Lists every mission of the challenge file FILE: its texts, computer team,\n"
     "general options and weapons under the editor's own labels and value texts\n"
     "(INFINITE, GOOD, On, Off, ...), then the slots no screen shows by number;\n"
     "then the lines of the congratulations screen.\n"
     "\n"
     "  --mission N   list mission N (1 to 25) alone\n",
     kMission, 1, 1, Show},
    {"export", "export FILE", "print the campaign in FILE as JSON",
     "Prints the campaign held in the challenge file FILE (- for standard input)\n"
     "as JSON on standard output, in the form a person can edit: texts without\n"
     "their padding and terminator, each byte as the character the screens draw\n"
     "for it (code page 437, in UTF-8), options and weapons under the editor's\n"
     "labels, values by the screens' words (INFINITE, GOOD, On, ...). A field that\n"
     "would not come back so is written whole, so that import gives every byte back.\n",
     kNone, 1, 1, Export},
    {"import", "import [--force] JSON FILE", "write the campaign in JSON to FILE",
     "Reads a campaign in the JSON form that export prints (or in one of the older\n"
     "forms, byte for byte as before) and writes it to the challenge file FILE.\n"
     "Either may be - for standard input or output. A text\n"
     "shorter than its field is padded with spaces and given its NUL. Every\n"
     "field is checked for its type and width first; each error names the\n"
     "mission and the field, and nothing is written.\n"
     "\n"
     "  --force   replace FILE if it exists\n",
     kForce, 2, 2, Import},
    {"set", "set FILE [--mission N | --all] [--force] NAME=VALUE...",
     "change fields of a campaign by name",
     "Sets each field NAME to VALUE in mission N, or in every mission with --all,\n"
     "of the challenge file FILE (- reads standard input and writes standard\n"
     "output), prints each change, and writes FILE through a safe replace; no\n"
     "other byte changes. Values are checked as the editor has them: in its\n"
     "ranges and steps; texts are stored as the editor stores typing (small\n"
     "letters as capitals, only the characters it lets a user type). A text's\n"
     "characters are stored as the bytes that draw them, as export's JSON has\n"
     "them (code page 437). A value is a number or the screen's word for it\n"
     "(INFINITE, GOOD, OFF, On, ...). On any error nothing is written.\n"
     "\n"
     "  --mission N   the mission to change (1 to 25)\n"
     "  --all         every mission\n"
     "  --force       any 32-bit value, the slots no screen shows, any characters\n"
     "                of code page 437\n"
     "\n",
     kMission | kAll | kForce, 2, SIZE_MAX, Set},
    {"copy", "copy FILE [--force] --from M --to LIST PART...",
     "copy parts of one mission onto others",
     "Copies the PARTs of mission M onto each mission of LIST (like 2-25 or\n"
     "3,5,7) in the challenge file FILE (- reads standard input and writes\n"
     "standard output), field by field, prints each change and writes FILE\n"
     "through a safe replace; no other byte changes. Of a text it copies the\n"
     "characters the editor edits, never the field's last byte. What is copied\n"
     "is checked as set checks it: values in the editor's ranges and steps,\n"
     "texts of the characters it stores from typing. On any error nothing is\n"
     "written. PART is one of:\n"
     "\n"
     "  texts       the mission's lines 2 to 9 (never its header, line 1)\n"
     "  password    the password\n"
     "  landscape   the custom landscape\n"
     "  team        the computer team's names and sample bank\n"
     "  options     the nineteen general options\n"
     "  weapons     the sixteen weapons' ammunition\n"
     "\n"
     "  --from M      the mission copied from (1 to 25)\n"
     "  --to LIST     the missions copied onto\n"
     "  --force       copy values and characters the editor would not set\n",
     kFrom | kTo | kForce, 2, SIZE_MAX, Copy},
    {"diff", "diff A B", "list the fields in which two challenge files differ",
     "Compares the challenge files A and B field by field and prints one line\n"
     "per field that differs, named by mission and the editor's label, with\n"
     "the value in A and in B. Exit status 2 when they differ.\n",
     kNone, 2, 2, Diff},
    {"check", "check FILE [GAME.EXE]", "report what the editor would not have written",
     "Reports, by mission and label, terminators that are not NUL, text\n"
     "references off their chain, values outside the editor's ranges and\n"
     "characters the editor cannot type. With a game executable it also tells\n"
     "whether that executable holds this campaign (if not, in which regions and\n"
     "missions it differs, and whether it holds its backup's, as status tells\n"
     "it), and whether an interrupted install left its undo record beside it;\n"
     "neither is counted as a problem of the campaign. Exit status 2 when there\n"
     "is anything to report.\n",
     kNone, 1, 2, Check},
    {"report", "report [--force] [--against OLD.chl] CAMPAIGN.chl [REPORT.html]",
     "write a campaign as one HTML page",
     "Writes one self-contained HTML page of the challenge file CAMPAIGN.chl to\n"
     "REPORT.html (standard output when it is absent or -): check's result, a\n"
     "table of the 25 missions (password, landscape, team, the options a designer\n"
     "compares, by the screens' words), a chart of each numeric option across\n"
     "the missions, the weapons as a grid coloured by amount, and every text as\n"
     "the screens show it. The page has no script and loads nothing else; it\n"
     "prints on A4 and Letter.\n"
     "\n"
     "  --against OLD.chl   mark every value and text that differs from the\n"
     "                      challenge file OLD.chl, draw it in the charts as a\n"
     "                      fainter line, and list the changes first, as\n"
     "                      diff OLD.chl CAMPAIGN.chl does\n"
     "  --force             replace REPORT.html if it exists\n",
     kForce | kAgainst, 1, 2, Report},
    {"share", "share FILE", "print the campaign in FILE as a share code",
     "Prints the campaign held in the challenge file FILE (- for standard input)\n"
     "as a share code: one line of letters and digits, safe in a chat message, a\n"
     "forum post or a link, holding what differs from the default campaign, its\n"
     "length and a checksum. unshare writes the campaign back byte for byte.\n",
     kNone, 1, 1, Share},
    {"unshare", "unshare [--force] CODE FILE", "write the campaign a share code holds",
     "Writes the campaign held in the share code CODE (- reads it from standard\n"
     "input, as a code longer than a command line takes must be given) to the\n"
     "challenge file FILE (- for standard output). Blanks and line breaks in the\n"
     "code are ignored. A code that is cut, mistyped (its checksum fails) or of a\n"
     "format this quibchl does not know is refused, saying which.\n"
     "\n"
     "  --force   replace FILE if it exists\n",
     kForce, 2, 2, Unshare},
    {"merge", "merge [-o OUT] [--theirs] [--force] BASE OURS THEIRS",
     "merge two campaigns' changes since BASE field by field",
     "Merges the changes that the challenge files OURS and THEIRS made to BASE,\n"
     "field by field (each text line, team name, option, weapon and hidden slot\n"
     "of each mission, each congratulations line), and writes the whole merged\n"
     "campaign to OUT (standard output without -o). A field one side changed\n"
     "takes that side's value, one both changed alike takes it; one they changed\n"
     "to different values is a conflict: it takes OURS' value, and each one is\n"
     "listed on standard error with the three values. Exit status 2 when there\n"
     "were conflicts. As git's merge driver: quibchl merge %O %A %B -o %A.\n"
     "\n"
     "  -o OUT     the file to write; an existing one only with --force, or OURS\n"
     "  --theirs   a conflict takes THEIRS' value\n"
     "  --force    replace OUT if it exists\n",
     kOutput | kTheirs | kForce, 3, 3, Merge},
    {"git-setup", "git-setup [--dry-run]", "set up a git repository to diff and merge campaigns",
     "Run in a git repository: adds the line\n"
     "  *.chl -text diff=quibchl merge=quibchl\n"
     "to .gitattributes at its top (commit it, so that the team shares it), and\n"
     "sets in the repository's own config (each clone runs git-setup once):\n"
     "  diff.quibchl.textconv  quibchl show: git diff and git log -p list the\n"
     "                         fields that changed\n"
     "  merge.quibchl.driver   quibchl merge %O %A %B -o %A: merges, rebases and\n"
     "                         cherry-picks merge campaigns field by field\n"
     "What is there already is left alone: a second run changes nothing. git and\n"
     "quibchl must be on the PATH.\n"
     "\n"
     "  --dry-run   print what would be added and set; change nothing\n",
     kDryRun, 0, 0, SetUpGit},
    {"install", "install [--force] [--dry-run] CAMPAIGN [GAME.EXE]",
     "install a campaign into the game, keeping a backup first",
     "Installs the challenge file CAMPAIGN (15105 bytes; of a longer one, up to\n"
     "30209, the first 15105 as the editor reads them) into the game executable\n"
     "GAME.EXE (491805 bytes; default: qbst.exe in the current folder, found\n"
     "without regard to case). The executable must look like the game: a NUL in\n"
     "each of the 285 places where a campaign keeps one. Before its first change\n"
     "the whole executable is kept beside it as GAME.EXE.original, never\n"
     "overwritten later. The write is all or nothing, flushed before success is\n"
     "reported; an install that was interrupted is finished first.\n"
     "\n"
     "  --force     install into an executable that does not look like the game\n"
     "  --dry-run   print which missions' texts, team and options and whether the\n"
     "              congratulations screen would change; write nothing\n",
     kForce | kDryRun, 1, 2, Install},
    {"restore", "restore [--dry-run] [GAME.EXE]",
     "put the game back as its backup holds it",
     "Puts the game executable GAME.EXE (default: qbst.exe, as for install) back\n"
     "byte for byte as its backup GAME.EXE.original holds it, by the same\n"
     "all-or-nothing write. The backup must be of this game: it may differ from it\n"
     "only in the campaign. The backup stays.\n"
     "\n"
     "  --dry-run   print what would change; write nothing\n",
     kDryRun, 0, 1, Restore},
    {"status", "status [--campaign CAMPAIGN] [GAME.EXE]",
     "tell which campaign the game holds, and of its backup",
     "Tells, one line each, what the game executable GAME.EXE (default: qbst.exe,\n"
     "as for install) holds: the campaign of its backup GAME.EXE.original\n"
     "(nothing installed, or put back since: by restore, or by a store client's\n"
     "verification of the game's files), the campaign of CAMPAIGN, or another;\n"
     "whether the backup is there and is this game as it was (every byte outside\n"
     "the campaign the same); and whether an install was interrupted (its undo\n"
     "record is beside the game). Reads only; writes nothing.\n"
     "\n"
     "  --campaign CAMPAIGN   whether the game holds the challenge file CAMPAIGN\n"
     "\n"
     "Exit status, the first that applies:\n"
     "  203   something stands at the undo record's name (an interrupted install)\n"
     "    0   the game holds CAMPAIGN\n"
     "  200   the game holds its backup's campaign: it is its backup\n"
     "  201   another campaign, installed since its backup of this game was kept\n"
     "  202   another campaign, and no backup of this game to tell it by\n"
     "No file error gives 200 to 203 (on Linux or Windows); 1 and a file error's\n"
     "number mean what they mean for every command.\n",
     kCampaign, 0, 1, GameStatus},
};

// Exact names only, with no abbreviations. The pointer leads into the static table, so it stays
// valid and is not to be freed; nullptr means there is no such command.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string CommandList() {
  std::string text = std::string("Usage: ") + kProgram + " COMMAND ...\n" +
                     "The Quibstrike campaign toolbox: create, show, export, import, edit,\n"
                     "compare and check challenge files.\n\nCommands:\n";
  for (const Command& command : kCommands) {
    std::string line = "  " + std::string(command.name);
    // Summaries start at column 11, or two blanks after a longer name: "  show" has 6 characters
    // and is filled to 11, "  git-setup" has 11 already and goes to 13.
    line.resize(std::max<std::size_t>(11, line.size() + 2), ' ');  // git-setup
    text += line + std::string(command.summary) + "\n";
  }
  text += std::string("\n'") + kProgram + " COMMAND --help' tells more about a command.\n";
  return text;
}

std::string CommandHelp(const Command& command) {
  // Takes the synopsis from the same row as the usage errors do, so help and errors show one form
  // of the command.
  std::string help = std::string("Usage: ") + kProgram + " " + std::string(command.synopsis) +
                     "\n" + std::string(command.help);
  // set's names come from the field tables.
  if (command.run == Set) help += SetNamesHelp();
  return help;
}

std::string TryHelp(const Command& command) {
  // Two lines without a final newline; PrintError splits them and puts the program's name before
  // each.
  return std::string("usage: ") + kProgram + " " + std::string(command.synopsis) + "\nTry '" +
         kProgram + " " + std::string(command.name) + " --help'.";
}

// A mission number from 1 to 25 given to option.
Status MissionNumber(const std::string& option, const std::string& value, int* mission) {
  int number = 0;
  for (char c : value) {
    // The first wrong character sets 26, which fails the test number <= kMissions, so it stays 26
    // to the end. The same test keeps the product small: at most 25 * 10 + 9 = 259, whatever the
    // length of the value. "25" gives 2, then 25; "2500" gives 2, 25, 250, then 26 and is refused;
    // "07" is taken as 7.
    number = (c >= '0' && c <= '9' && number <= kMissions) ? number * 10 + (c - '0')
                                                           : kMissions + 1;
  }
  if (value.empty() || number < 1 || number > kMissions) {
    return UsageError(option + " takes a mission number from 1 to 25, not " + QuotedName(value));
  }
  *mission = number;
  return Status::Ok();
}

// Parses args[1..] for command; sets *help for --help.
Status ParseArguments(const Command& command, const std::vector<std::string>& args,
                      Arguments* parsed, bool* help) {
  // The options that take a value, as "--name VALUE" or "--name=VALUE".
  struct ValueOption {
    // name is matched as typed, and needs completes the message "--mission needs a number" when
    // the command line ends after the option.
    Option option;
    const char* name;
    const char* needs;
  };
  // A row here makes the option recognised; its value is stored by the matching test further down,
  // so a new option needs both.
  constexpr ValueOption kValueOptions[] = {
      {kMission, "--mission", "a number"}, {kFrom, "--from", "a number"},
      {kTo, "--to", "a list of missions"}, {kAgainst, "--against", "a file"},
      {kCampaign, "--campaign", "a file"}, {kOutput, "-o", "a file"}};
  bool options_end = false;
  // Bits of Option. A second --mission or --to is refused instead of silently taking the place of
  // the first; repeated flags such as --force do no harm and are let through.
  unsigned values_given = 0;  // the value options seen, each allowed once
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const ValueOption* value_option = nullptr;
    for (const ValueOption& option : kValueOptions) {
      // An option the command does not take is not matched and ends as unknown. The "=" is part of
      // the prefix, so "--from=3" matches while "--fromage" does not; "-o=OUT" and "-o OUT" work,
      // but "-oOUT" is unknown.
      if ((command.options & option.option) &&
          (arg == option.name || arg.rfind(std::string(option.name) + "=", 0) == 0)) {
        value_option = &option;
      }
    }
    // A lone "-" is shorter than two characters and so counts as a name, the standard stream.
    // After "--" each word is a name, which lets a file name start with a hyphen.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      parsed->files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      *help = true;
      // Stops at once: words after --help are not looked at and the number of files is not
      // checked, so "quibchl merge --help" works without its three files. An error in a word
      // before it is still reported first.
      return Status::Ok();
    } else if (arg == "--force" && (command.options & kForce)) {
      parsed->force = true;
    } else if (arg == "--dry-run" && (command.options & kDryRun)) {
      parsed->dry_run = true;
    } else if (arg == "--as-is" && (command.options & kAsIs)) {
      parsed->as_is = true;
    } else if (arg == "--all" && (command.options & kAll)) {
      parsed->all = true;
    } else if (arg == "--theirs" && (command.options & kTheirs)) {
      parsed->theirs = true;
    } else if (value_option != nullptr) {
      const std::string name = value_option->name;
      if (values_given & value_option->option) {
        return UsageError(name + " is given more than once\n" + TryHelp(command));
      }
      values_given |= value_option->option;
      std::string value;
      if (arg == name) {
        if (i + 1 == args.size()) {
          return UsageError(name + " needs " + value_option->needs + "\n" + TryHelp(command));
        }
        // Takes the next word whatever it looks like and moves past it. In "--mission --force" the
        // value is "--force", which MissionNumber then refuses.
        value = args[++i];
      } else {
        // Skips the name and its "="; "--against=" gives an empty value.
        value = arg.substr(name.size() + 1);
      }
      Status s = Status::Ok();
      if (value_option->option == kMission) s = MissionNumber(name, value, &parsed->mission);
      if (value_option->option == kFrom) s = MissionNumber(name, value, &parsed->from);
      if (value_option->option == kAgainst) {
        // An empty value must be refused, as the handlers read an empty against as not given and
        // would ignore the option without a word. The same goes for --campaign and -o below.
        if (value.empty()) s = UsageError(name + " needs a file\n" + TryHelp(command));
        parsed->against = value;
      }
      if (value_option->option == kCampaign) {
        if (value.empty()) s = UsageError(name + " needs a file\n" + TryHelp(command));
        parsed->campaign = value;
      }
      if (value_option->option == kOutput) {
        if (value.empty()) s = UsageError(name + " needs a file\n" + TryHelp(command));
        parsed->output = value;
      }
      if (value_option->option == kTo) {
        std::string error;
        if (!ParseMissionList(value, &parsed->to, &error)) s = UsageError(name + ": " + error);
      }
      if (!s.ok()) return s;
    } else {
      return UsageError("unknown option '" + arg + "'\n" + TryHelp(command));
    }
  }
  // Checked after the loop, so the order in which the two were given does not matter.
  if (parsed->all && parsed->mission != 0) {
    return UsageError("--mission and --all do not go together\n" + TryHelp(command));
  }
  // The handlers rely on this: files[0] and the others up to the minimum are there when a handler
  // runs.
  if (parsed->files.size() < command.min_files || parsed->files.size() > command.max_files) {
    return UsageError(TryHelp(command));
  }
  return Status::Ok();
}

void PrintError(const std::string& message, std::string* err) {
  std::size_t start = 0;
  // The comparison is <= so that an empty message still gives one line. "a\nb" has size 3: the
  // first pass prints a and sets start to 2, the second prints b and sets it to 4, which ends the
  // loop.
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    *err += std::string(kProgram) + ": " + message.substr(start, end - start) + "\n";
    start = end + 1;
  }
}

// The one form that does the work; the public ones call it. It takes the input as a pointer, so
// that a run can go without one. *out and *err are appended to, not cleared.
Status RunToolbox(FileSystem& fs, StandardInput* in, const std::vector<std::string>& args,
                  std::string* out, std::string* err, const InstallNote& at_once,
                  const FileInfo* output, Programs* programs = nullptr) {
  // The list goes to standard error because nothing was asked for. The refusal's own message is
  // not printed here; it is there for the caller.
  if (args.empty()) {
    *err += CommandList();
    return Status::Refusal("no command");
  }
  const std::string& name = args[0];
  // Counts when it stands alone; with more words it is looked up as a command and refused as
  // unknown.
  if (name == "--version" && args.size() == 1) {  // the one version of every program
    *out += std::string(kProgram) + " " + std::string(Version()) + "\n";
    return Status::Ok();
  }
  if (name == "--help" || name == "-h" || name == "help") {
    // "help share" gives the same text as "share --help". An unknown name after help, or more than
    // one, falls back to the list and is still ok.
    if (args.size() == 2 && FindCommand(args[1]) != nullptr) {
      *out += CommandHelp(*FindCommand(args[1]));
      return Status::Ok();
    }
    *out += CommandList();
    return Status::Ok();
  }
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    const Status unknown =
        UsageError("unknown command '" + name + "'\nTry '" + kProgram + " --help'.");
    PrintError(unknown.message, err);
    return unknown;
  }
  Arguments parsed;
  bool help = false;
  // Parsing is finished before a Context exists, so a mistake in the command line is reported
  // without any file or standard input having been read.
  if (Status s = ParseArguments(*command, args, &parsed, &help); !s.ok()) {
    PrintError(s.message, err);
    return s;
  }
  if (help) {
    *out += CommandHelp(*command);
    return Status::Ok();
  }
  Context context{fs, in, *out, *err, false, at_once, output, programs};
  const Status status = command->run(context, parsed);
  // Differences comes with an empty message and prints nothing more. PrintError would give an
  // empty line for it, hence the second test. Notes the handler added to *err stand before the
  // error.
  if (!status.ok() && !status.message.empty()) PrintError(status.message, err);
  return status;
}

}  // namespace

// Runs without a standard input, so "-" for a file to read is refused, and without programs, so
// git-setup is refused too. The output's identity is unknown, and the test whether an input is
// also standard output is skipped.
Status RunToolbox(FileSystem& fs, const std::vector<std::string>& args, std::string* out,
                  std::string* err) {
  return RunToolbox(fs, nullptr, args, out, err, nullptr, nullptr);
}

Status RunToolbox(FileSystem& fs, StandardInput& in, const std::vector<std::string>& args,
                  std::string* out, std::string* err) {
  // Passing the address picks the inner function, which takes a pointer; passing the reference
  // would call this one again without end.
  return RunToolbox(fs, &in, args, out, err, nullptr, nullptr);
}

// The full form: at_once receives an install's lines as they happen, output tells which file
// standard output is, so that an input which is the same file can be refused, and programs lets
// git-setup start git. output and programs may be nullptr, which turns that test and that command
// off.
Status RunToolbox(FileSystem& fs, StandardInput& in, const std::vector<std::string>& args,
                  std::string* out, std::string* err,
                  const std::function<void(const std::string&)>& at_once,
                  const FileInfo* output, Programs* programs) {
  return RunToolbox(fs, &in, args, out, err, at_once, output, programs);
}

}  // namespace quib
