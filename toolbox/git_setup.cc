/*
 * Prepares a git repository for campaign files. It asks git for the repository's top folder,
 * brings the local config entries in kSettings up to date one at a time, then adds
 * kGitAttributesLine to .gitattributes if no line there matches it. Each step reads before it
 * writes, so a second run has nothing to write. The first failure ends the run, and entries set
 * before it stay set. The attributes file comes last, so it is not touched when a git command
 * fails.
 */
#include "toolbox/git_setup.h"

#include <vector>

#include "base/escaped_text.h"
#include "install/game_files.h"
#include "toolbox/campaign_io.h"

namespace quib {
namespace {

constexpr GitSetting kSettings[] = {
    {"diff.quibchl.textconv", "quibchl show"},
    {"merge.quibchl.name", "quibchl merge: campaigns merged field by field"},
    {"merge.quibchl.driver", "quibchl merge %O %A %B -o %A"},
};

// Runs git with args; *output what it printed. A git that cannot be started, or that fails,
// is a refusal saying which command (git's own line on standard error says why).
Status Git(Programs& programs, const std::vector<std::string>& args, std::string* output,
           int* exit_status) {
  std::vector<std::string> words{"git"};
  words.insert(words.end(), args.begin(), args.end());
  // A non-zero exit status is not refused here but handed back in *exit_status, because config
  // --get answers 1 for a key that is not set and GitSetup must go on from that. GitMust is for
  // commands where any non-zero status ends the run.
  if (Status s = programs.Run(words, output, exit_status); !s.ok()) {
    return Status::Refusal(s.Cannot("run git").message + "; git-setup needs git on the PATH");
  }
  return Status::Ok();
}

Status GitMust(Programs& programs, const std::vector<std::string>& args, std::string* output) {
  int exit_status = 0;
  if (Status s = Git(programs, args, output, &exit_status); !s.ok()) return s;
  if (exit_status != 0) {
    std::string command = "git";
    for (const std::string& arg : args) command += " " + arg;
    return Status::Refusal(command + " failed (exit status " + std::to_string(exit_status) +
                           ")");
  }
  return Status::Ok();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether text holds line as a line of its own (a CR before its end taken off).
bool HasLine(const std::string& text, const std::string& line) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view got(text.data() + start, end - start);
    if (!got.empty() && got.back() == '\r') got.remove_suffix(1);
    if (got == line) return true;
    // For a last line with no newline, end is the text's size, so start passes it and the loop
    // stops.
    start = end + 1;
  }
  return false;
}

}  // namespace

std::span<const GitSetting> GitSettings() { return kSettings; }

Status GitSetup(FileSystem& fs, Programs& programs, bool dry_run, std::string* out) {
  std::string top;
  int exit_status = 0;
  if (Status s = Git(programs, {"rev-parse", "--show-toplevel"}, &top, &exit_status); !s.ok()) {
    return s;
  }
  if (exit_status != 0) {
    return Status::Refusal("git rev-parse --show-toplevel failed (exit status " +
                           std::to_string(exit_status) + "): git-setup is run in a git repository");
  }
  while (!top.empty() && (top.back() == '\n' || top.back() == '\r')) top.pop_back();

  for (const GitSetting& setting : kSettings) {
    std::string value;
    if (Status s = Git(programs, {"config", "--local", "--get", setting.key}, &value,
                       &exit_status);
        !s.ok()) {
      return s;
    }
    // git prints the value followed by a newline, so the comparison adds one. A key that is unset
    // or holds another value falls through and is written.
    if (exit_status == 0 && value == std::string(setting.value) + "\n") {
      *out += std::string(setting.key) + " is " + Quoted(setting.value) + " already\n";
      continue;
    }
    if (!dry_run) {
      std::string ignored;
      if (Status s = GitMust(programs, {"config", "--local", setting.key, setting.value},
                             &ignored);
          !s.ok()) {
        return s;
      }
    }
    *out += std::string(dry_run ? "would set " : "set ") + setting.key + " to " +
            Quoted(setting.value) + "\n";
  }

  const std::string attributes = top + "/.gitattributes";
  std::vector<std::uint8_t> bytes;
  // A missing file leaves bytes empty and is treated like an empty one. Any other read error ends
  // the run, since writing then could replace lines that were not read.
  if (Status s = ReadWholeFile(fs, attributes, &bytes); !s.ok() && !s.is(StatusKind::kNotFound)) {
    return s;
  }
  std::string text(bytes.begin(), bytes.end());
  if (HasLine(text, kGitAttributesLine)) {
    *out += QuotedName(attributes) + " has " + kGitAttributesLine + " already\n";
    return Status::Ok();
  }
  // Without this the new line would run into the last one: "*.png binary" would become "*.png
  // binary*.chl -text" and so on.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += std::string(kGitAttributesLine) + "\n";
  if (!dry_run) {
    const ConstBytes data(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (Status s = WriteWholeFile(fs, attributes, data, true); !s.ok()) return s;
  }
  *out += std::string(dry_run ? "would add " : "added ") + kGitAttributesLine + " to " +
          QuotedName(attributes) + " (commit it, so that every clone has it)\n";
  return Status::Ok();
}

}  // namespace quib
