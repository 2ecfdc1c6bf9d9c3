#include "toolbox/toolbox.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "builder/patch.h"
#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "toolbox/installed_campaign.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  ByteVector bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

ByteVector BytesOf(const ChallengeSet& set) {
  return ByteVector(set.bytes.begin(), set.bytes.end());
}

class ToolboxTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    return ExitStatus(RunToolbox(fs, args, &out, &err));
  }
  void AddSet(const std::string& path, const ChallengeSet& set) { fs.AddFile(path, BytesOf(set)); }

  MemoryFileSystem fs;
  std::string out;
  std::string err;
};

TEST_F(ToolboxTest, UsageErrorsExitOneWithALineOnStandardError) {
  AddSet("camp.chl", DefaultSet());
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frob"}, "quibchl: unknown command 'frob'\nquibchl: Try 'quibchl --help'.\n"},
      {{"show"},
       "quibchl: usage: quibchl show [--mission N] FILE\nquibchl: Try 'quibchl show --help'.\n"},
      {{"diff", "camp.chl"},
       "quibchl: usage: quibchl diff A B\nquibchl: Try 'quibchl diff --help'.\n"},
      {{"check", "a", "b", "c"},
       "quibchl: usage: quibchl check FILE [GAME.EXE]\nquibchl: Try 'quibchl check --help'.\n"},
      {{"show", "--force", "camp.chl"},
       "quibchl: unknown option '--force'\nquibchl: usage: quibchl show [--mission N] FILE\n"
       "quibchl: Try 'quibchl show --help'.\n"},
      {{"show", "--mission", "26", "camp.chl"},
       "quibchl: --mission takes a mission number from 1 to 25, not '26'\n"},
      {{"show", "--mission=0", "camp.chl"},
       "quibchl: --mission takes a mission number from 1 to 25, not '0'\n"},
      {{"show", "camp.chl", "--mission"},
       "quibchl: --mission needs a number\nquibchl: usage: quibchl show [--mission N] FILE\n"
       "quibchl: Try 'quibchl show --help'.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args[0];
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(err.rfind("Usage: quibchl COMMAND ...\n", 0), 0u);
}

TEST_F(ToolboxTest, EveryCommandHasHelp) {
  for (const char* command : {"new", "extract", "show", "export", "import", "diff", "check"}) {
    EXPECT_EQ(Run({command, "--help"}), 0) << command;
    EXPECT_EQ(out.rfind(std::string("Usage: quibchl ") + command + " ", 0), 0u) << out;
    EXPECT_EQ(err, "");
    const std::string help = out;
    EXPECT_EQ(Run({"help", command}), 0);
    EXPECT_EQ(out, help);
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.find(std::string("\n  ") + command + " "), std::string::npos) << "listed";
  }
}

// --version alone, as quibtask and quibpatch answer it; after a command it is no option.
TEST_F(ToolboxTest, VersionAlone) {
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out, "quibchl " + std::string(Version()) + "\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(Run({"--version", "x"}), 1);
  EXPECT_EQ(Run({"show", "--version"}), 1);
}

TEST_F(ToolboxTest, NewWritesTheDefaultCampaignAndReplacesOnlyWithForce) {
  EXPECT_EQ(Run({"new", "camp.chl"}), 0);
  EXPECT_EQ(fs.Contents("camp.chl"), BytesOf(DefaultSet()));

  fs.AddFile("mine.chl", ByteVector(kChallengeSetSize, 'm'));
  EXPECT_EQ(Run({"new", "mine.chl"}), 1);
  EXPECT_EQ(err, "quibchl: 'mine.chl' exists; give --force to replace it\n");
  EXPECT_EQ(fs.Contents("mine.chl"), ByteVector(kChallengeSetSize, 'm'));
  EXPECT_EQ(Run({"new", "--force", "mine.chl"}), 0);
  EXPECT_EQ(fs.Contents("mine.chl"), BytesOf(DefaultSet()));
}

TEST_F(ToolboxTest, FileErrorsExitWithTheirNumber) {
  fs.AddFile("short.chl", ByteVector(100, 0));
  EXPECT_EQ(Run({"show", "gone.chl"}), 1);
  EXPECT_EQ(err, "quibchl: 'gone.chl' not found\n");
  EXPECT_EQ(Run({"show", "nodir/camp.chl"}), 103);
  EXPECT_EQ(err, "quibchl: cannot open 'nodir/camp.chl' for reading: No such file or "
            "directory (error 103)\n");
  // Never 2, the status of what diff and check find.
  EXPECT_EQ(Run({"new", "nodir/camp.chl"}), 103);
  EXPECT_EQ(err, "quibchl: cannot create a new file beside 'nodir/camp.chl': No such file or "
            "directory (error 103)\n");
  EXPECT_EQ(Run({"export", "short.chl"}), 1);
  EXPECT_EQ(err, "quibchl: 'short.chl' is not a challenge file: it holds 100 bytes, not 15105\n");
  fs.fault = [](FileOp op, const std::string&) { return op == FileOp::kWrite ? ENOSPC : 0; };
  EXPECT_EQ(Run({"new", "camp.chl"}), ENOSPC);
  EXPECT_EQ(err, "quibchl: cannot write the new copy of 'camp.chl': No space left on device (error 28)\n");
  EXPECT_FALSE(fs.Exists("camp.chl"));
}

TEST_F(ToolboxTest, ExportThenImportGivesTheFileBack) {
  for (unsigned seed = 11; seed <= 13; ++seed) {
    fs.AddFile("camp.chl", RandomBytes(kChallengeSetSize, seed));
    ASSERT_EQ(Run({"export", "camp.chl"}), 0);
    fs.AddFile("camp.json", ByteVector(out.begin(), out.end()));
    ASSERT_EQ(Run({"import", "--force", "camp.json", "back.chl"}), 0) << err;
    EXPECT_EQ(fs.Contents("back.chl"), fs.Contents("camp.chl"));
  }
}

TEST_F(ToolboxTest, ImportWritesNothingWhenTheJsonIsBroken) {
  AddSet("camp.chl", DefaultSet());
  ASSERT_EQ(Run({"export", "camp.chl"}), 0);
  std::string json = out;
  json.replace(json.find("QUIBS 03"), 8, "QUIBS 003");
  json.replace(json.find("\"Captain\": \"CPU QUIB 1"), 12, "\"Captain\": 5, \"X\": \"");
  fs.AddFile("camp.json", ByteVector(json.begin(), json.end()));
  EXPECT_EQ(Run({"import", "camp.json", "new.chl"}), 1);
  EXPECT_EQ(err,
            "quibchl: 'camp.json': mission 1: unknown key \"X\"\n"
            "quibchl: 'camp.json': mission 1, Captain: expected a text, got number\n"
            "quibchl: 'camp.json': mission 3, Password: 10 characters, the field holds 9\n");
  EXPECT_FALSE(fs.Exists("new.chl"));
  EXPECT_EQ(fs.Paths(), (std::vector<std::string>{"camp.chl", "camp.json"}));
}

// The builder's patch and extract undo each other, both ways, on random bytes.
TEST_F(ToolboxTest, ExtractIsTheInverseOfThePatch) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const ByteVector chl = RandomBytes(kChallengeSetSize, seed);
    const ByteVector exe = RandomBytes(kGameExecutableSize, seed + 100);
    fs.AddFile("camp.chl", chl);
    fs.AddFile("qbst.exe", exe);
    std::ostringstream patch_out;
    ASSERT_TRUE(RunPatch(fs, {"camp.chl"}, patch_out).ok());
    ASSERT_NE(fs.Contents("qbst.exe"), exe);
    EXPECT_EQ(Run({"extract", "--force", "qbst.exe", "back.chl"}), 0) << err;
    EXPECT_EQ(fs.Contents("back.chl"), chl) << "extract after the patch gives the file back";

    fs.AddFile("qbst.exe", exe);
    EXPECT_EQ(Run({"extract", "--force", "qbst.exe", "held.chl"}), 0) << err;
    ASSERT_TRUE(RunPatch(fs, {"held.chl"}, patch_out).ok());
    EXPECT_EQ(fs.Contents("qbst.exe"), exe) << "the patch after extract changes no byte";
  }
}

TEST_F(ToolboxTest, DiffExitsTwoWhenTheFilesDiffer) {
  ChallengeSet a = DefaultSet();
  AddSet("a.chl", a);
  SetSlot(a, 9, 17, 750);
  AddSet("b.chl", a);
  EXPECT_EQ(Run({"diff", "a.chl", "a.chl"}), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run({"diff", "a.chl", "b.chl"}), 2);
  EXPECT_EQ(out, "mission 9: Human Energy..........3 : 100 -> 750\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(Run({"diff", "a.chl", "gone.chl"}), 1);
  EXPECT_EQ(err, "quibchl: 'gone.chl' not found\n");
}

TEST_F(ToolboxTest, CheckReportsProblemsAndExitsTwo) {
  AddSet("good.chl", DefaultSet());
  EXPECT_EQ(Run({"check", "good.chl"}), 0);
  EXPECT_EQ(out, "no problems\n");

  ChallengeSet bad = DefaultSet();
  SetSlot(bad, 8, 13, 0);
  AddSet("bad.chl", bad);
  EXPECT_EQ(Run({"check", "bad.chl"}), 2);
  EXPECT_EQ(out, "mission 8: Number Human Quibs....4 : 0 is outside 1..4\n1 problem\n");

  // The editor reads a file of 15105 to 30209 bytes; the builder only one of exactly 15105.
  ByteVector longer = BytesOf(DefaultSet());
  longer.push_back(0);
  fs.AddFile("long.chl", longer);
  EXPECT_EQ(Run({"check", "long.chl"}), 2);
  EXPECT_EQ(out,
            "'long.chl' holds 15106 bytes: quibtask reads its first 15105, quibpatch refuses it\n"
            "1 problem\n");
  fs.AddFile("double.chl", ByteVector(30210, ' '));
  EXPECT_EQ(Run({"check", "double.chl"}), 1);
  EXPECT_EQ(err,
            "quibchl: 'double.chl' is not a challenge file: it holds 30210 bytes, not 15105\n");
}

TEST_F(ToolboxTest, CheckTellsRegionByRegionWhetherTheGameHoldsTheCampaign) {
  AddSet("camp.chl", DefaultSet());
  fs.AddFile("qbst.exe", RandomBytes(kGameExecutableSize, 9));
  std::ostringstream patch_out;
  ASSERT_TRUE(RunPatch(fs, {"camp.chl"}, patch_out).ok());
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 0);
  EXPECT_EQ(out,
            "qbst.exe: Congrats at 411861..412190: the same as 'camp.chl'\n"
            "qbst.exe: Texts at 415688..423112: the same as 'camp.chl'\n"
            "qbst.exe: mission blocks at 483164..490513: the same as 'camp.chl'\n"
            "no problems\n");

  ByteVector exe = fs.Contents("qbst.exe");
  exe[415688 + 297 * 2 + 5] ^= 1;    // mission 3's header line
  exe[415688 + 297 * 2 + 300] ^= 1;  // mission 4's header line
  exe[483164 + 294 * 24 + 100] ^= 1;  // mission 25's computer team
  exe[483164 + 294 * 24 + 293] ^= 1;  // mission 25's slot 49
  fs.AddFile("qbst.exe", exe);
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 2);
  EXPECT_EQ(out,
            "qbst.exe: Congrats at 411861..412190: the same as 'camp.chl'\n"
            "qbst.exe: Texts at 415688..423112: 2 bytes differ, in missions 3, 4\n"
            "qbst.exe: mission blocks at 483164..490513: 2 bytes differ, in mission 25\n"
            "2 problems\n");

  fs.AddFile("qbst.exe", ByteVector(kGameExecutableSize - 1, 0));
  EXPECT_EQ(Run({"check", "camp.chl", "qbst.exe"}), 1);
  EXPECT_EQ(err,
            "quibchl: 'qbst.exe' is not the game executable: it holds 491804 bytes, not 491805\n");
}

TEST(ExtractCampaignTest, TakesEachByteFromWhereThePatchPutsIt) {
  ByteVector exe(kGameExecutableSize, 0);
  for (std::size_t b = 0; b < kChallengeSetSize; ++b) {
    exe[InstalledOffset(b)] = static_cast<std::uint8_t>(b * 7 + 1);
  }
  const ChallengeSet set = ExtractCampaign(exe);
  for (std::size_t b = 0; b < kChallengeSetSize; ++b) {
    ASSERT_EQ(set.bytes[b], static_cast<std::uint8_t>(b * 7 + 1)) << b;
  }
}

}  // namespace
}  // namespace quib
