/*
 * Runs GitSetup against an in-memory file system and a fake git, and compares the printed lines,
 * the config map and the bytes of .gitattributes. The first test goes through repositories in
 * different starting states and runs the setup twice to show that the second run writes nothing.
 * The second makes git fail at three points and checks the refusal's wording and that no
 * attributes file appears. FakeGit's public fields are both the knobs a case turns and the state
 * it inspects afterwards.
 */
#include "toolbox/git_setup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"
#include "testing/system_errors.h"
#include "toolbox/programs.h"

namespace quib {
namespace {

// git as git-setup uses it: rev-parse answers the repository's top, config --local --get and
// config --local KEY VALUE read and write a map. Every run is recorded.
class FakeGit final : public Programs {
 public:
  // Branches on the shape of the arguments. The --get form must be tested before the KEY VALUE
  // form, because both have four arguments with --local second. Any other command fails the test,
  // so a new git call in GitSetup needs a branch here.
  Status Run(const std::vector<std::string>& words, std::string* output,
             int* exit_status) override {
    runs.push_back(words);
    output->clear();
    *exit_status = 0;
    if (!installed) return Status::FromErrno(OnThisSystem(2));  // ENOENT
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (args == std::vector<std::string>{"rev-parse", "--show-toplevel"}) {
      // An empty top stands for a folder outside any repository, which GitSetup learns from the
      // exit status alone.
      if (top.empty()) *exit_status = 128;
      *output = top + "\n";
    } else if (args.size() == 4 && args[1] == "--local" && args[2] == "--get") {
      const auto found = config.find(args[3]);
      // As with git itself, a key that is not set gives status 1 and no output, which GitSetup
      // takes as "to be set" and not as a failure.
      if (found == config.end()) *exit_status = 1;
      else *output = found->second + "\n";
    } else if (args.size() == 4 && args[1] == "--local") {
      // The map is written even when config_fails makes the command report failure, so a case with
      // config_fails set can't use config to tell what was stored.
      config[args[2]] = args[3];
      *exit_status = config_fails;
    } else {
      ADD_FAILURE() << "an unexpected git command";
    }
    return Status::Ok();
  }

  bool installed = true;
  std::string top = "/repo";
  std::map<std::string, std::string> config;
  int config_fails = 0;
  std::vector<std::vector<std::string>> runs;
};

std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Spelled out in full, as the config values below are, and not taken from kGitAttributesLine or
// GitSettings(), so a change to either shows up as a failing test.
const std::string kAttributes = "*.chl -text diff=quibchl merge=quibchl\n";
const std::map<std::string, std::string> kConfig = {
    {"diff.quibchl.textconv", "quibchl show"},
    {"merge.quibchl.name", "quibchl merge: campaigns merged field by field"},
    {"merge.quibchl.driver", "quibchl merge %O %A %B -o %A"},
};
const std::string kAllSet =
    "set diff.quibchl.textconv to \"quibchl show\"\n"
    "set merge.quibchl.name to \"quibchl merge: campaigns merged field by field\"\n"
    "set merge.quibchl.driver to \"quibchl merge %O %A %B -o %A\"\n";
const std::string kAttributesName = Quoted("/repo/.gitattributes");
const std::string kAdded = "added *.chl -text diff=quibchl merge=quibchl to " + kAttributesName +
                           " (commit it, so that every clone has it)\n";

// The file without a final newline checks that one is put in before the added line. The one with
// CR LF ends checks that a line followed by a CR still counts as present and that the file keeps
// its line ends.
TEST(GitSetupTest, AddsWhatIsMissingAndLeavesWhatIsThere) {
  const struct {
    const char* what;
    const char* attributes;  // nullptr: no file
    bool configured;
    bool dry_run;
    std::string out;
    std::string attributes_after;  // empty: no file
  } cases[] = {
      {"a new repository", nullptr, false, false, kAllSet + kAdded, kAttributes},
      {"attributes of its own, no newline at the end", "*.png binary", false, false,
       kAllSet + kAdded, "*.png binary\n" + kAttributes},
      {"set up already", "*.png binary\r\n*.chl -text diff=quibchl merge=quibchl\r\n", true,
       false,
       "diff.quibchl.textconv is \"quibchl show\" already\n"
       "merge.quibchl.name is \"quibchl merge: campaigns merged field by field\" already\n"
       "merge.quibchl.driver is \"quibchl merge %O %A %B -o %A\" already\n" +
           kAttributesName + " has *.chl -text diff=quibchl merge=quibchl already\n",
       "*.png binary\r\n*.chl -text diff=quibchl merge=quibchl\r\n"},
      {"a dry run", nullptr, false, true,
       "would set diff.quibchl.textconv to \"quibchl show\"\n"
       "would set merge.quibchl.name to \"quibchl merge: campaigns merged field by field\"\n"
       "would set merge.quibchl.driver to \"quibchl merge %O %A %B -o %A\"\n"
       "would add *.chl -text diff=quibchl merge=quibchl to " +
           kAttributesName + " (commit it, so that every clone has it)\n",
       ""},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    fs.AddFolder("/repo");
    if (c.attributes != nullptr) fs.AddFile("/repo/.gitattributes", BytesOf(c.attributes));
    FakeGit git;
    if (c.configured) git.config = kConfig;
    std::string out;
    EXPECT_TRUE(GitSetup(fs, git, c.dry_run, &out).ok()) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    const std::map<std::string, std::string> none;
    // After a dry run the map must still be empty, although the lines printed name all three
    // entries.
    EXPECT_EQ(git.config, c.dry_run ? none : kConfig) << c.what;
    if (c.attributes_after.empty()) {
      EXPECT_FALSE(fs.Exists("/repo/.gitattributes")) << c.what;
    } else {
      EXPECT_EQ(fs.Contents("/repo/.gitattributes"), BytesOf(c.attributes_after)) << c.what;
    }
    // A second run finds everything in place and changes nothing.
    if (!c.dry_run) {
      const std::vector<std::uint8_t> before = fs.Contents("/repo/.gitattributes");
      out.clear();
      git.runs.clear();
      EXPECT_TRUE(GitSetup(fs, git, false, &out).ok()) << c.what;
      // Both "set KEY" and "would set KEY" contain "set " while the "already" lines do not, so one
      // search covers the config. The attributes file is covered by comparing its bytes with those
      // before the run.
      EXPECT_EQ(out.find("set "), std::string::npos) << c.what;
      EXPECT_EQ(fs.Contents("/repo/.gitattributes"), before) << c.what;
      // A write would add a fourth config command for its key, so the count of 4 shows that no
      // entry was set again.
      EXPECT_EQ(git.runs.size(), 1u + 3u) << c.what;  // rev-parse, three --get
    }
  }
}

// Each case stops GitSetup at a different call: starting git, rev-parse, and the first config
// write. With config_fails at 4 the message names diff.quibchl.textconv, the first entry, because
// the loop does not go on to the others.
TEST(GitSetupTest, OutsideARepositoryOrWithoutGitNothingIsWritten) {
  const struct {
    const char* what;
    bool installed;
    std::string top;
    int config_fails;
    std::string line;
  } cases[] = {
      {"no git", false, "/repo", 0,
       "cannot run git: No such file or directory (error 2); git-setup needs git on the PATH"},
      {"no repository", true, "", 0,
       "git rev-parse --show-toplevel failed (exit status 128): git-setup is run in a git "
       "repository"},
      {"a config that cannot be written", true, "/repo", 4,
       "git config --local diff.quibchl.textconv quibchl show failed (exit status 4)"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    fs.AddFolder("/repo");
    FakeGit git;
    git.installed = c.installed;
    git.top = c.top;
    git.config_fails = c.config_fails;
    std::string out;
    const Status s = GitSetup(fs, git, false, &out);
    EXPECT_TRUE(s.is(StatusKind::kRefusal)) << c.what;
    EXPECT_EQ(s.message, OnThisSystem(c.line)) << c.what;
    EXPECT_FALSE(fs.Exists("/repo/.gitattributes")) << c.what;
  }
}

}  // namespace
}  // namespace quib
