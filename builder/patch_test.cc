/*
 * Runs RunPatch against files held in memory and checks the patch map, the installed bytes, the
 * order of file operations, the refusals and the failed opens. Offsets and sizes are written out
 * as numbers instead of being taken from patch.h, so a changed constant there shows up as a
 * mismatch. The map tests hold kPatchMap against InstalledOffset and a list built by hand. The run
 * tests hold the executable against InstalledBytes, and the file system's log and the printed text
 * against expected lines.
 */
#include "builder/patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"

namespace quib {
namespace {

constexpr std::size_t kChlSize = 15105;
constexpr std::size_t kExeSize = 491805;
constexpr char kBanner[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n";
// Follows kBanner directly in the output of a good run; its leading CR LF makes the blank line
// between them.
constexpr char kClosing[] = "\r\nAll Done!\r\n";

// The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
// run. The cast keeps the low 8 bits of each number.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Filters the log by its operation word; an empty result shows that a run attempted no write at
// all.
std::vector<std::string> Writes(const MemoryFileSystem& fs) {
  std::vector<std::string> writes;
  for (const std::string& line : fs.log) {
    if (line.starts_with("write ")) writes.push_back(line);
  }
  return writes;
}

class PatchTest : public ::testing::Test {
 protected:
  // Two seeds give the files unrelated contents, so a piece left out or put at the wrong offset
  // shows in the comparison.
  PatchTest() : chl_(RandomBytes(kChlSize, 1)), exe_(RandomBytes(kExeSize, 2)) {
    fs_.AddFile("camp.chl", chl_);
    fs_.AddFile("qbst.exe", exe_);
  }

  Status Run(std::vector<std::string> args = {"camp.chl"}) {
    // Drops the text of an earlier run, so a test that runs twice sees only the last output. The
    // files and the log in fs_ carry over.
    out_.str("");
    return RunPatch(fs_, args, out_);
  }

  MemoryFileSystem fs_;
  std::vector<std::uint8_t> chl_;
  std::vector<std::uint8_t> exe_;
  std::ostringstream out_;
};

// Byte 9874 is 7425 + 98 * 24 + 97, the last byte of the 25th team, and lands at 483224 + 294 * 24
// + 97 = 490377.
TEST(PatchMapTest, EveryChallengeByteHasItsDestination) {
  // The spots the layout pins down, then every byte against the formula.
  const std::pair<std::size_t, std::size_t> pinned[] = {
      {0, 415688},      {7424, 423112},  // Texts
      {7425, 483224},   {9874, 490377},  // mission 1's SampleBank, mission 25's Member4
      {9875, 483164},   {9934, 483223},  // mission 1's slot 1 .. end of slot 15
      {9935, 483322},   {10070, 483457}, // mission 1's slot 16 .. end of slot 49
      {10071, 483458},  {14774, 490513},  // mission 2's slot 1, mission 25's slot 49
      {14775, 411861},  {15104, 412190},  // Congrats
  };
  // A byte that no piece covers keeps 0, which lies below all three regions and so cannot pass for
  // a destination.
  std::vector<std::size_t> from_map(kChlSize, 0);
  for (const PatchPiece& piece : kPatchMap) {
    for (std::size_t i = 0; i < piece.count; ++i) {
      // at() throws if a piece reaches past the challenge file, where [] would write outside the
      // vector.
      from_map.at(piece.source + i) = piece.destination + i;
    }
  }
  // Checks the formula itself against fixed numbers first, so the loop below does not rest on a
  // formula that is wrong in the same way as the map.
  for (const auto& [b, destination] : pinned) {
    EXPECT_EQ(InstalledOffset(b), destination) << "byte " << b;
  }
  for (std::size_t b = 0; b < kChlSize; ++b) {
    // Stops at the first wrong byte; one shifted piece would otherwise report thousands.
    ASSERT_EQ(from_map[b], InstalledOffset(b)) << "byte " << b;
  }
}

TEST(PatchMapTest, PiecesComeInReadingOrder) {
  // Texts, the 25 teams, then per mission slots 1..15 and 16..49, then Congrats.
  std::vector<std::vector<std::size_t>> expected = {{0, 7425, 415688}};
  // A team starts 60 bytes into its 294-byte block: 483164 + 60 = 483224 for mission 1.
  for (std::size_t m = 0; m < 25; ++m) expected.push_back({7425 + 98 * m, 98, 483224 + 294 * m});
  for (std::size_t m = 0; m < 25; ++m) {
    // The 196 option bytes of a mission lie together in the file but are split around the team: 60
    // before it, and 136 from 483164 + 60 + 98 = 483322.
    expected.push_back({9875 + 196 * m, 60, 483164 + 294 * m});
    expected.push_back({9935 + 196 * m, 136, 483322 + 294 * m});
  }
  expected.push_back({14775, 330, 411861});
  // Must stop the test on a mismatch, because the loop indexes kPatchMap by the length of
  // expected. Both hold 1 + 25 + 50 + 1 = 77 pieces.
  ASSERT_EQ(kPatchMap.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PatchPiece& piece = kPatchMap[i];
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((std::vector<std::size_t>{piece.source, piece.count, piece.destination}),
              expected[i])
        << "piece " << i;
  }
}

TEST_F(PatchTest, InstallsTheCampaignByTheMapAndNothingElse) {
  const Status status = Run();
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(out_.str(), std::string(kBanner) + kClosing);
  // Compares the whole executable, so a byte changed outside the three regions fails as well.
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
  EXPECT_EQ(fs_.Contents("camp.chl"), chl_);
}

TEST_F(PatchTest, ReadsAllFirstThenWritesInMapOrderThenFlushesThenCloses) {
  ASSERT_TRUE(Run().ok());
  std::vector<std::string> expected = {"open camp.chl", "size camp.chl", "open qbst.exe",
                                       "size qbst.exe", "read camp.chl 0 15105"};
  // The executable's bytes under the pieces are read first (to undo a failed copy), then
  // written, both in map order.
  for (const char* op : {"read", "write"}) {
    auto piece = [&](std::size_t at, std::size_t count) {
      expected.push_back(std::string(op) + " qbst.exe " + std::to_string(at) + " " +
                         std::to_string(count));
    };
    piece(415688, 7425);
    for (int m = 0; m < 25; ++m) piece(483224 + 294 * m, 98);
    for (int m = 0; m < 25; ++m) {
      piece(483164 + 294 * m, 60);
      piece(483322 + 294 * m, 136);
    }
    piece(411861, 330);
  }
  for (const char* line : {"sync qbst.exe", "close camp.chl", "close qbst.exe"}) {
    expected.push_back(line);
  }
  // The whole log must match, 5 + 77 + 77 + 3 = 162 lines, so an added, repeated or reordered
  // operation fails too.
  EXPECT_EQ(fs_.log, expected);
}

TEST_F(PatchTest, AnyContentIsCopiedAndASecondRunChangesNothing) {
  const std::vector<std::uint8_t> zeros(kChlSize, 0);
  fs_.AddFile("zero.chl", zeros);
  ASSERT_TRUE(Run({"zero.chl"}).ok());
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, zeros));
  // Another campaign replaces every byte of the three regions.
  ASSERT_TRUE(Run().ok());
  ASSERT_TRUE(Run().ok());
  // Built from the original exe_, although three installs have run: nothing of the zero campaign
  // may remain, and the bytes outside the regions must have survived every run.
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
}

TEST_F(PatchTest, RefusalsPrintOneLineAndTouchNothing) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::size_t chl_size;  // 0: no camp.chl
    std::size_t exe_size;  // 0: no qbst.exe
    std::string line;
    // True once the challenge file has passed its own check, since RunPatch opens the executable
    // only after that.
    bool opens_exe;
  } cases[] = {
      {"no word", {}, kChlSize, kExeSize, "Usage : quibpatch [filename]", false},
      {"two words", {"camp.chl", "x"}, kChlSize, kExeSize, "Usage : quibpatch [filename]", false},
      // One argument is one word, blanks inside and all: a name that is not there.
      {"a name with a blank", {"camp.chl x"}, kChlSize, kExeSize, "file camp.chl x not found",
       false},
      {"an empty word", {""}, kChlSize, kExeSize, "Usage : quibpatch [filename]", false},
      {"all blanks", {" \t"}, kChlSize, kExeSize, "Usage : quibpatch [filename]", false},
      {"help and a file", {"--help", "camp.chl"}, kChlSize, kExeSize,
       "Usage : quibpatch [filename]", false},
      {"missing file", {"Nope.chl"}, kChlSize, kExeSize, "file Nope.chl not found", false},
      {"missing in a folder", {"sub/camp.chl"}, kChlSize, kExeSize,
       "file sub/camp.chl not found", false},
      {"short file", {"camp.chl"}, kChlSize - 1, kExeSize, "Invalid .chl file", false},
      {"long file", {"camp.chl"}, kChlSize + 1, kExeSize, "Invalid .chl file", false},
      {"an executable's size", {"camp.chl"}, kExeSize, kExeSize, "Invalid .chl file", false},
      {"no executable", {"camp.chl"}, kChlSize, 0, "qbst.exe not found", true},
      {"short executable", {"camp.chl"}, kChlSize, kExeSize - 1, "Invalid qbst.exe", true},
      {"long executable", {"camp.chl"}, kChlSize, kExeSize + 1, "Invalid qbst.exe", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.AddDirectory("sub");
    const auto chl = RandomBytes(c.chl_size, 3);
    const auto exe = RandomBytes(c.exe_size, 4);
    if (c.chl_size) fs.AddFile("camp.chl", chl);
    if (c.exe_size) fs.AddFile("qbst.exe", exe);
    std::ostringstream out;
    const Status status = RunPatch(fs, c.args, out);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_TRUE(status.is(StatusKind::kRefusal));
    // The exact match also rules out the banner, which is printed only after both files are
    // checked and read.
    EXPECT_EQ(out.str(), c.line + "\r\n");
    EXPECT_TRUE(Writes(fs).empty());
    EXPECT_EQ(std::ranges::count(fs.log, std::string("open qbst.exe")), c.opens_exe ? 1 : 0);
    EXPECT_EQ(fs.Contents("camp.chl"), chl);  // empty for no file
    EXPECT_EQ(fs.Contents("qbst.exe"), exe);
  }
}

TEST_F(PatchTest, ANameWithBlanksInsideIsOneFile) {
  fs_.AddFile("my camp.chl", chl_);
  // The outer blanks are dropped and the inner one is kept, so the name opened is "my camp.chl".
  const Status status = Run({" my camp.chl "});
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
}

TEST_F(PatchTest, HelpAndVersionPrintAndTouchNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {" --help "}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    fs_.log.clear();
    const Status status = Run(args);
    EXPECT_TRUE(status.ok());
    if (args[0] == "--version") {
      EXPECT_EQ(out_.str(), "quibpatch " + std::string(Version()) + "\r\n");
    } else {
      EXPECT_TRUE(out_.str().starts_with("Usage : quibpatch [filename]\r\n")) << out_.str();
      EXPECT_NE(out_.str().find("./--help"), std::string::npos);
    }
    // Both requests are answered before any file is opened, so not even a size query may be
    // logged.
    EXPECT_TRUE(fs_.log.empty());
  }
  // A file named --help is reached by its path: that word names a file.
  EXPECT_EQ(Run({"./--help"}).message, "file ./--help not found");
}

// A missing folder stops with 103, unlike a missing file in an existing folder, which is refused
// with status 1.
TEST_F(PatchTest, FilesThatCannotBeOpenedStopWith103BeforeAnyOutput) {
  const struct {
    const char* what;
    std::string name;
    // Mode 0444 lacks write permission. That stops the challenge file too, because both files are
    // opened for reading and writing.
    unsigned chl_mode;
    unsigned exe_mode;
    std::string message;
  } cases[] = {
      {"read-only challenge file", "camp.chl", 0444, 0644,
       "cannot open 'camp.chl' for reading and writing: Permission denied (error 103)"},
      {"read-only executable", "camp.chl", 0644, 0444,
       "cannot open 'qbst.exe' for reading and writing: Permission denied (error 103)"},
      {"folder that does not exist", "nodir/camp.chl", 0644, 0644,
       "cannot open 'nodir/camp.chl' for reading and writing: No such file or directory "
       "(error 103)"},
      {"a folder, not a file", "sub", 0644, 0644,
       "cannot open 'sub' for reading and writing: Is a directory (error 103)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.AddDirectory("sub");
    fs.AddFile("camp.chl", chl_, c.chl_mode);
    fs.AddFile("qbst.exe", exe_, c.exe_mode);
    std::ostringstream out;
    const Status status = RunPatch(fs, {c.name}, out);
    EXPECT_EQ(ExitStatus(status), 103);
    EXPECT_EQ(status.message, c.message);
    // The reason travels in the status alone; RunPatch prints a line itself only for a refusal.
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(Writes(fs).empty());
    EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
  }
}

}  // namespace
}  // namespace quib
