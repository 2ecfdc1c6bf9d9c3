// git-setup: what git needs to diff campaigns as show lists them and to merge them with merge:
// an attributes line in the repository's .gitattributes (committed, shared by the team) and
// the diff and merge drivers in the repository's own config (kept outside the tree: each clone
// sets it once). The config is written by git itself (`git config --local`), which knows
// where a repository, a worktree or a submodule keeps it and how to quote a value.
#ifndef QUIB_TOOLBOX_GIT_SETUP_H_
#define QUIB_TOOLBOX_GIT_SETUP_H_

#include <span>
#include <string>

#include "base/file_system.h"
#include "base/status.h"
#include "toolbox/programs.h"

namespace quib {

// The line .gitattributes gets: campaigns are binary to git's own merge, listed by show for a
// diff, merged by merge.
inline constexpr char kGitAttributesLine[] = "*.chl -text diff=quibchl merge=quibchl";

// A config entry and its value.
struct GitSetting {
  const char* key;
  const char* value;
};
std::span<const GitSetting> GitSettings();

// Sets up the repository the current folder is in (git rev-parse --show-toplevel) and prints a
// line for each thing on *out: what it added or set, or that it was there already. With
// dry_run it prints what it would do and changes nothing. What is there already is left
// alone, so a second run changes nothing. Refused outside a repository or without git.
Status GitSetup(FileSystem& fs, Programs& programs, bool dry_run, std::string* out);

}  // namespace quib

#endif  // QUIB_TOOLBOX_GIT_SETUP_H_
