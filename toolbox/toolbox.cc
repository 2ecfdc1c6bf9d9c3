#include "toolbox/toolbox.h"

#include <algorithm>
#include <string_view>

#include "base/command_line.h"
#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "base/status.h"
#include "toolbox/campaign_io.h"
#include "toolbox/check.h"
#include "toolbox/compare.h"
#include "toolbox/installed_campaign.h"
#include "toolbox/json_form.h"
#include "toolbox/listing.h"

namespace quib {
namespace {

constexpr char kProgram[] = "quibchl";

// The options a command may take.
enum Option : unsigned { kNone = 0, kForce = 1, kMission = 2 };

// A parsed command line: the file names in order and the options given.
struct Arguments {
  std::vector<std::string> files;
  bool force = false;
  int mission = 0;  // 0: every mission
};

struct Context {
  FileSystem& fs;
  std::string& out;
};

// Runs one command with its arguments checked for number. A failure's message is printed as
// error lines; differences found (diff, check) print nothing more.
using Handler = Status (*)(Context&, const Arguments&);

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

Status UsageError(std::string message) { return Status::Refusal(std::move(message)); }

Status New(Context& context, const Arguments& args) {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return WriteWholeFile(context.fs, args.files[0], set.bytes, args.force);
}

Status Export(Context& context, const Arguments& args) {
  ChallengeSet set;
  if (Status s = ReadChallengeFile(context.fs, args.files[0], &set); !s.ok()) return s;
  context.out += CampaignToJson(set);
  return Status::Ok();
}

Status Import(Context& context, const Arguments& args) {
  const std::string& json_name = args.files[0];
  std::vector<std::uint8_t> text;
  if (Status s = ReadWholeFile(context.fs, json_name, &text); !s.ok()) return s;
  ChallengeSet set;
  const std::vector<std::string> errors = CampaignFromJson(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &set);
  if (!errors.empty()) {
    std::string message;
    for (const std::string& error : errors) {
      if (!message.empty()) message += '\n';
      message += "'" + json_name + "': " + error;
    }
    return Status::Refusal(message);
  }
  return WriteWholeFile(context.fs, args.files[1], set.bytes, args.force);
}


Status Extract(Context& context, const Arguments& args) {
  std::vector<std::uint8_t> exe;
  if (Status s = ReadGameExecutable(context.fs, args.files[0], &exe); !s.ok()) return s;
  const ChallengeSet set = ExtractCampaign(exe);
  return WriteWholeFile(context.fs, args.files[1], set.bytes, args.force);
}

Status Show(Context& context, const Arguments& args) {
  ChallengeSet set;
  if (Status s = ReadChallengeFile(context.fs, args.files[0], &set); !s.ok()) return s;
  context.out += args.mission != 0 ? ListMission(set, args.mission) : ListCampaign(set);
  return Status::Ok();
}

Status Diff(Context& context, const Arguments& args) {
  ChallengeSet a;
  ChallengeSet b;
  if (Status s = ReadChallengeFile(context.fs, args.files[0], &a); !s.ok()) return s;
  if (Status s = ReadChallengeFile(context.fs, args.files[1], &b); !s.ok()) return s;
  const std::vector<std::string> lines = CompareCampaigns(a, b);
  for (const std::string& line : lines) context.out += line + "\n";
  return lines.empty() ? Status::Ok() : Status::Differences();
}

std::string MissionList(const std::vector<int>& missions) {
  std::string text = missions.size() == 1 ? "mission " : "missions ";
  for (std::size_t i = 0; i < missions.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(missions[i]);
  }
  return text;
}

Status Check(Context& context, const Arguments& args) {
  const std::string& name = args.files[0];
  std::vector<std::uint8_t> data;
  if (Status s = ReadWholeFile(context.fs, name, &data); !s.ok()) return s;
  std::vector<std::string> problems;
  if (data.size() != kChallengeSetSize) {
    // The editor takes a file of one whole record and more, using its first 15105 bytes.
    if (data.size() / kChallengeSetSize != 1) {
      return Status::Refusal("'" + name + "' is not a challenge file: it holds " +
                             std::to_string(data.size()) + " bytes, not " +
                             std::to_string(kChallengeSetSize));
    }
    problems.push_back("'" + name + "' holds " + std::to_string(data.size()) +
                       " bytes: quibtask reads its first " + std::to_string(kChallengeSetSize) +
                       ", quibpatch refuses it");
  }
  ChallengeSet set;
  std::copy_n(data.begin(), kChallengeSetSize, set.bytes.begin());
  for (std::string& problem : CheckCampaign(set)) problems.push_back(std::move(problem));
  for (const std::string& problem : problems) context.out += problem + "\n";

  std::size_t count = problems.size();
  if (args.files.size() == 2) {
    const std::string& exe_name = args.files[1];
    std::vector<std::uint8_t> exe;
    if (Status s = ReadGameExecutable(context.fs, exe_name, &exe); !s.ok()) return s;
    for (const InstalledRegion& region : CompareInstalled(set, exe)) {
      std::string line = exe_name + ": " + region.name + " at " + std::to_string(region.first) +
                         ".." + std::to_string(region.last) + ": ";
      if (region.differing_bytes == 0) {
        line += "the same as '" + name + "'";
      } else {
        ++count;
        line += std::to_string(region.differing_bytes) +
                (region.differing_bytes == 1 ? " byte differs" : " bytes differ");
        if (!region.missions.empty()) line += ", in " + MissionList(region.missions);
      }
      context.out += line + "\n";
    }
  }
  context.out += count == 0   ? std::string("no problems\n")
                 : count == 1 ? std::string("1 problem\n")
                              : std::to_string(count) + " problems\n";
  return count == 0 ? Status::Ok() : Status::Differences();
}

constexpr Command kCommands[] = {
    {"new", "new [--force] FILE", "write the default campaign to FILE",
     "Writes the campaign a new challenge file starts from (25 missions, the\n"
     "congratulations screen) to FILE, 15105 bytes.\n"
     "\n"
     "  --force   replace FILE if it exists\n",
     kForce, 1, 1, New},
    {"extract", "extract [--force] GAME.EXE FILE",
     "write the campaign held in a game executable to FILE",
     "Reads the campaign that the game executable GAME.EXE (491805 bytes) holds\n"
     "and writes it to the challenge file FILE: the exact inverse of quibpatch,\n"
     "so that quibpatch FILE changes no byte of that executable.\n"
     "\n"
     "  --force   replace FILE if it exists\n",
     kForce, 2, 2, Extract},
    {"show", "show [--mission N] FILE", "list the campaign in FILE under the editor's labels",
     "Lists every mission of the challenge file FILE: its texts, computer team,\n"
     "general options and weapons under the editor's own labels and value texts\n"
     "(INFINITE, GOOD, On, Off, ...), then the slots no screen shows by number;\n"
     "then the lines of the congratulations screen.\n"
     "\n"
     "  --mission N   list mission N (1 to 25) alone\n",
     kMission, 1, 1, Show},
    {"export", "export FILE", "print the campaign in FILE as JSON",
     "Prints the campaign held in the challenge file FILE as JSON on standard\n"
     "output: every byte of the file, the slots the editor hides, terminators\n"
     "and unprintable bytes included, so that import gives the file back.\n",
     kNone, 1, 1, Export},
    {"import", "import [--force] JSON FILE", "write the campaign in JSON to FILE",
     "Reads a campaign in the JSON form that export prints and writes it to the\n"
     "challenge file FILE. Every field is checked for its type and width first;\n"
     "each error names the mission and the field, and nothing is written.\n"
     "\n"
     "  --force   replace FILE if it exists\n",
     kForce, 2, 2, Import},
    {"diff", "diff A B", "list the fields in which two challenge files differ",
     "Compares the challenge files A and B field by field and prints one line\n"
     "per field that differs, named by mission and the editor's label, with\n"
     "the value in A and in B. Exit status 2 when they differ.\n",
     kNone, 2, 2, Diff},
    {"check", "check FILE [GAME.EXE]", "report what the editor would not have written",
     "Reports, by mission and label, terminators that are not NUL, text\n"
     "references off their chain, values outside the editor's ranges and\n"
     "characters the editor cannot type. With a game executable it also tells,\n"
     "region by region, whether that executable holds this campaign.\n"
     "Exit status 2 when there is anything to report.\n",
     kNone, 1, 2, Check},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string CommandList() {
  std::string text = std::string("Usage: ") + kProgram + " COMMAND ...\n" +
                     "The Quibstrike campaign toolbox: create, show, export, import, compare\n"
                     "and check challenge files.\n\nCommands:\n";
  for (const Command& command : kCommands) {
    std::string line = "  " + std::string(command.name);
    line.resize(11, ' ');
    text += line + std::string(command.summary) + "\n";
  }
  text += std::string("\n'") + kProgram + " COMMAND --help' tells more about a command.\n";
  return text;
}

std::string CommandHelp(const Command& command) {
  return std::string("Usage: ") + kProgram + " " + std::string(command.synopsis) + "\n" +
         std::string(command.help);
}

std::string TryHelp(const Command& command) {
  return std::string("usage: ") + kProgram + " " + std::string(command.synopsis) + "\nTry '" +
         kProgram + " " + std::string(command.name) + " --help'.";
}

// Parses args[1..] for command; sets *help for --help.
Status ParseArguments(const Command& command, const std::vector<std::string>& args,
                      Arguments* parsed, bool* help) {
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      parsed->files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      *help = true;
      return Status::Ok();
    } else if (arg == "--force" && (command.options & kForce)) {
      parsed->force = true;
    } else if ((arg == "--mission" || arg.rfind("--mission=", 0) == 0) &&
               (command.options & kMission)) {
      std::string value;
      if (arg == "--mission") {
        if (i + 1 == args.size()) {
          return UsageError("--mission needs a number\n" + TryHelp(command));
        }
        value = args[++i];
      } else {
        value = arg.substr(std::string_view("--mission=").size());
      }
      int mission = 0;
      for (char c : value) {
        mission = (c >= '0' && c <= '9' && mission <= kMissions) ? mission * 10 + (c - '0')
                                                                 : kMissions + 1;
      }
      if (value.empty() || mission < 1 || mission > kMissions) {
        return UsageError("--mission takes a mission number from 1 to 25, not '" + value + "'");
      }
      parsed->mission = mission;
    } else {
      return UsageError("unknown option '" + arg + "'\n" + TryHelp(command));
    }
  }
  if (parsed->files.size() < command.min_files || parsed->files.size() > command.max_files) {
    return UsageError(TryHelp(command));
  }
  return Status::Ok();
}

void PrintError(const std::string& message, std::string* err) {
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    *err += std::string(kProgram) + ": " + message.substr(start, end - start) + "\n";
    start = end + 1;
  }
}

}  // namespace

Status RunToolbox(FileSystem& fs, const std::vector<std::string>& args, std::string* out,
                  std::string* err) {
  if (args.empty()) {
    *err += CommandList();
    return Status::Refusal("no command");
  }
  const std::string& name = args[0];
  if (name == "--version" && args.size() == 1) {  // the one version of every program
    *out += std::string(kProgram) + " " + std::string(Version()) + "\n";
    return Status::Ok();
  }
  if (name == "--help" || name == "-h" || name == "help") {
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
  if (Status s = ParseArguments(*command, args, &parsed, &help); !s.ok()) {
    PrintError(s.message, err);
    return s;
  }
  if (help) {
    *out += CommandHelp(*command);
    return Status::Ok();
  }
  Context context{fs, *out};
  const Status status = command->run(context, parsed);
  if (!status.ok() && !status.message.empty()) PrintError(status.message, err);
  return status;
}

}  // namespace quib
