/*
 * Runs RunQuibpatch end to end against an in-memory file system and captured output streams, and
 * checks the patch map by itself. The map tests compare kPatchMap, InstalledOffset and
 * hand-written offsets without any files. The other tests set up a campaign and a game, run with a
 * list of arguments, then compare the status, standard output, notes and file contents as each
 * case needs. Where the order of calls matters or nothing may be touched, they read the file
 * system's log too. Its contents and log outlive a run, so tests that reuse one file system
 * restore files or clear the log themselves.
 */
#include "builder/quibpatch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/memory_quibpatch_streams.h"
#include "testing/system_errors.h"

namespace quib {
namespace {

// Sizes are literals, so a changed layout constant makes these tests fail instead of moving along
// with it. The campaign's sections add up to it: 7425 + 25 x 98 + 25 x 196 + 330 = 15105.
constexpr std::size_t kChlSize = 15105;
constexpr std::size_t kExeSize = 491805;
constexpr char kBanner[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n";
constexpr char kClosing[] = "\r\nAll Done!\r\n";


// Keeps the log lines that write data, to any file, the undo record included. Creating or removing
// a file is not counted, so a test that wants no trace at all must also compare Paths().
std::vector<std::string> Writes(const MemoryFileSystem& fs) {
  std::vector<std::string> writes;
  for (const std::string& line : fs.log) {
    if (line.starts_with("write ")) writes.push_back(line);
  }
  return writes;
}

// Gives each test a fresh file system holding a valid campaign and a game of the right size. Both
// are filled with patterned bytes rather than zeros, so a byte copied to the wrong place is likely
// to show in a comparison.
class PatchTest : public ::testing::Test {
 protected:
  PatchTest() : chl_(RandomBytes(kChlSize, 1)), exe_(RandomBytes(kExeSize, 2)) {
    fs_.AddFile("camp.chl", chl_);
    fs_.AddFile("qbst.exe", exe_);
  }

  // Replaces streams_ first, so its output, notes and write count describe the latest run alone.
  // fs_ is kept, which lets a test run twice on the same game, but its log then grows from run to
  // run.
  Status Run(std::vector<std::string> args = {"camp.chl"}) {
    streams_ = MemoryQuibpatchStreams();
    return RunQuibpatch(fs_, args, streams_);
  }

  MemoryFileSystem fs_;
  std::vector<std::uint8_t> chl_;
  std::vector<std::uint8_t> exe_;
  MemoryQuibpatchStreams streams_;
};

// Agreement between the map and InstalledOffset would not reveal an error common to both, so the
// pinned offsets, mostly the first and last bytes of sections, anchor them to fixed numbers.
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
  // Zero marks a byte that no piece covers: every real destination is far above it, so a gap in
  // the map fails the comparison below.
  std::vector<std::size_t> from_map(kChlSize, 0);
  for (const PatchPiece& piece : kPatchMap) {
    for (std::size_t i = 0; i < piece.count; ++i) {
      // at() throws when a piece runs past the campaign's end, which fails the test instead of
      // writing outside the vector.
      from_map.at(piece.source + i) = piece.destination + i;
    }
  }
  for (const auto& [b, destination] : pinned) {
    EXPECT_EQ(InstalledOffset(b), destination) << "byte " << b;
  }
  // ASSERT stops at the first wrong byte; a shifted piece would otherwise print a failure for each
  // of its bytes.
  for (std::size_t b = 0; b < kChlSize; ++b) {
    ASSERT_EQ(from_map[b], InstalledOffset(b)) << "byte " << b;
  }
}

TEST(PatchMapTest, PiecesComeInReadingOrder) {
  // Texts, the 25 teams, then per mission slots 1..15 and 16..49, then Congrats.
  std::vector<std::vector<std::size_t>> expected = {{0, 7425, 415688}};
  for (std::size_t m = 0; m < 25; ++m) expected.push_back({7425 + 98 * m, 98, 483224 + 294 * m});
  for (std::size_t m = 0; m < 25; ++m) {
    // In the game each mission takes 294 bytes: 60 for slots 1..15, 98 for the team, 136 for slots
    // 16..49. For m = 1 the slots start at 483164 + 294 = 483458, the team at 483518 and the later
    // slots at 483616, ending at 483752 where mission 3 begins. The file keeps teams and slots
    // apart, hence the separate source strides of 98 and 196.
    expected.push_back({9875 + 196 * m, 60, 483164 + 294 * m});
    expected.push_back({9935 + 196 * m, 136, 483322 + 294 * m});
  }
  expected.push_back({14775, 330, 411861});
  // Must hold before the loop, which indexes both lists by the same i. The count is 1 + 25 + 2 x
  // 25 + 1 = 77 pieces.
  ASSERT_EQ(kPatchMap.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PatchPiece& piece = kPatchMap[i];
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ((std::vector<std::size_t>{piece.source, piece.count, piece.destination}),
              expected[i])
        << "piece " << i;
  }
}

TEST_F(PatchTest, InstallsTheCampaignByTheMapAndNothingElse) {
  const Status status = Run();
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(streams_.out, std::string(kBanner) + kClosing);
  EXPECT_EQ(streams_.writes, 2);  // the banner at once, the closing line at once
  EXPECT_TRUE(streams_.notes.empty());
  // Compares the whole game, so a stray write outside the three regions fails as surely as a wrong
  // byte inside them.
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
  EXPECT_EQ(fs_.Contents("camp.chl"), chl_);
  // The undo record must be gone after a successful install, and no other file may be left behind.
  EXPECT_EQ(fs_.Paths(), (std::vector<std::string>{"camp.chl", "qbst.exe"}));
}

TEST_F(PatchTest, ReadsAllFirstThenRecordsThenWritesEachRegionOnceThenFlushes) {
  ASSERT_TRUE(Run().ok());
  // The sizes follow from the layout. Seven reads of 65536 reach 458752, leaving 33053 of 491805.
  // The undo record holds the regions twice, 2 x 15105 = 30210, plus 24 bytes for the rest. The
  // last region is 25 x 294 = 7350 bytes: teams and slots interleave without gaps there, so 75 map
  // pieces become one write.
  const std::vector<std::string> expected = {
      // qbst.exe is there; no install was interrupted.
      "readlink qbst.exe", "readlink qbst.exe", "readlink qbst.exe.undo",
      // The campaign, only read; the game, locked, and again no record.
      "open-read camp.chl", "size camp.chl", "readlink qbst.exe", "open qbst.exe",
      "size qbst.exe", "lock qbst.exe", "readlink qbst.exe.undo",
      // The game has one name.
      "info qbst.exe",
      // One read of the campaign, under a shared lock; the game read through in pieces of
      // 64 KB (the record is tied to its other bytes).
      "lock-shared camp.chl", "read camp.chl 0 15105", "unlock camp.chl",
      "read qbst.exe 0 65536", "read qbst.exe 65536 65536", "read qbst.exe 131072 65536",
      "read qbst.exe 196608 65536", "read qbst.exe 262144 65536", "read qbst.exe 327680 65536",
      "read qbst.exe 393216 65536", "read qbst.exe 458752 33053",
      // The undo record (magic, the game's digest, old and new regions, checksum) flushed
      // with its folder first.
      "create-new qbst.exe.undo", "write qbst.exe.undo 0 30234", "sync qbst.exe.undo",
      "close qbst.exe.undo", "syncdir .",
      // Each region in one write, one flush, then the record goes; the game is closed by the
      // install, then the campaign.
      "write qbst.exe 411861 330", "write qbst.exe 415688 7425", "write qbst.exe 483164 7350",
      "sync qbst.exe", "remove qbst.exe.undo", "close qbst.exe", "close camp.chl"};
  // An exact match, so an added, dropped or reordered call fails. The order carries the recovery
  // promise: the old bytes are on disk before the first game write, and the record is removed only
  // after the game is flushed. Swapping either pair would leave a moment when an interrupted
  // install has nothing to restore from.
  EXPECT_EQ(fs_.log, expected);
}

TEST_F(PatchTest, AnyContentIsCopiedAndASecondRunChangesNothing) {
  // All zeros is as good a campaign as any other, since the size is what gets checked, not the
  // content.
  const std::vector<std::uint8_t> zeros(kChlSize, 0);
  fs_.AddFile("zero.chl", zeros);
  ASSERT_TRUE(Run({"zero.chl"}).ok());
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, zeros));
  // Another campaign replaces every byte of the three regions.
  ASSERT_TRUE(Run().ok());
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
}

TEST_F(PatchTest, RefusalsPrintOneLineAndSayWhyOnStandardError) {
  const std::string usage = "Usage : quibpatch [filename]";
  const std::string no_game = "no qbst.exe in the current folder; quibpatch runs in the game's "
                              "folder";
  // Each case gives the one line expected on standard output and the one note expected on standard
  // error. Sizes are tried one byte to either side of the right one, so neither "at least" nor "at
  // most" would pass. The case with --help and a file shows that help is recognised only as the
  // sole word.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::size_t chl_size;  // 0: no camp.chl
    std::size_t exe_size;  // 0: no qbst.exe
    std::string line;
    std::string note;
  } cases[] = {
      {"no word", {}, kChlSize, kExeSize, usage,
       "no file name given; quibpatch takes one: the challenge file's name"},
      {"two words", {"camp.chl", "x"}, kChlSize, kExeSize, usage,
       "2 words given; quibpatch takes one: the challenge file's name"},
      // One argument is one word, blanks inside and all: a name that is not there.
      {"a name with a blank", {"camp.chl x"}, kChlSize, kExeSize, "file camp.chl x not found",
       Quoted("camp.chl x") + ": no such file; a challenge file (15105 bytes, as quibtask saves "
       "it) was expected"},
      {"an empty word", {""}, kChlSize, kExeSize, usage,
       "no file name given; quibpatch takes one: the challenge file's name"},
      {"all blanks", {" \t"}, kChlSize, kExeSize, usage,
       "no file name given; quibpatch takes one: the challenge file's name"},
      {"help and a file", {"--help", "camp.chl"}, kChlSize, kExeSize, usage,
       "2 words given; quibpatch takes one: the challenge file's name"},
      // A name's escape byte never reaches the terminal raw on standard error.
      {"a name with an escape byte", {"camp\x1b[2J.chl"}, kChlSize, kExeSize,
       "file camp\x1b[2J.chl not found",
       Quoted("camp\\x1B[2J.chl") + ": no such file; a challenge file (15105 bytes, as quibtask "
       "saves it) was expected"},
      {"missing in a folder", {"sub/camp.chl"}, kChlSize, kExeSize,
       "file sub/camp.chl not found",
       Quoted("sub/camp.chl") + ": no such file; a challenge file (15105 bytes, as quibtask saves "
       "it) was expected"},
      {"short file", {"camp.chl"}, kChlSize - 1, kExeSize, "Invalid .chl file",
       Quoted("camp.chl") + " holds 15104 bytes; a challenge file holds 15105"},
      {"long file", {"camp.chl"}, kChlSize + 1, kExeSize, "Invalid .chl file",
       Quoted("camp.chl") + " holds 15106 bytes; a challenge file holds 15105"},
      {"one byte", {"camp.chl"}, 1, kExeSize, "Invalid .chl file",
       Quoted("camp.chl") + " holds 1 byte; a challenge file holds 15105"},
      {"an executable's size", {"camp.chl"}, kExeSize, kExeSize, "Invalid .chl file",
       Quoted("camp.chl") + " holds 491805 bytes; a challenge file holds 15105"},
      {"no executable", {"camp.chl"}, kChlSize, 0, "qbst.exe not found", no_game},
      {"short executable", {"camp.chl"}, kChlSize, kExeSize - 1, "Invalid qbst.exe",
       Quoted("qbst.exe") + " holds 491804 bytes; the game's qbst.exe holds 491805"},
      {"long executable", {"camp.chl"}, kChlSize, kExeSize + 1, "Invalid qbst.exe",
       Quoted("qbst.exe") + " holds 491806 bytes; the game's qbst.exe holds 491805"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.AddFolder("sub");
    const auto chl = RandomBytes(c.chl_size, 3);
    const auto exe = RandomBytes(c.exe_size, 4);
    if (c.chl_size) fs.AddFile("camp.chl", chl);
    if (c.exe_size) fs.AddFile("qbst.exe", exe);
    // Taken before the run, so that a file created or removed by a refused run shows up.
    const std::vector<std::string> paths = fs.Paths();
    MemoryQuibpatchStreams streams;
    const Status status = RunQuibpatch(fs, c.args, streams);
    EXPECT_EQ(ExitStatus(status), 1);
    EXPECT_TRUE(status.is(StatusKind::kRefusal));
    EXPECT_EQ(streams.out, c.line + "\r\n");
    // Comparing with a one-element list also rejects a second note.
    EXPECT_EQ(streams.notes, std::vector<std::string>{c.note});
    EXPECT_TRUE(Writes(fs).empty());
    EXPECT_FALSE(fs.Locked("qbst.exe"));
    EXPECT_EQ(fs.Paths(), paths);
    EXPECT_EQ(fs.Contents("camp.chl"), chl);  // empty for no file
    EXPECT_EQ(fs.Contents("qbst.exe"), exe);
  }
}

// Games copied from DOS disks have QBST.EXE: used when qbst.exe itself is absent, and said.
TEST_F(PatchTest, TheGameIsFoundWithoutRegardToCaseWhenQbstExeIsAbsent) {
  // An exact qbst.exe wins without a note even when QBST.EXE lies beside it. Without it, a single
  // match is used and announced, while two matches are refused, since choosing one could patch the
  // wrong game.
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::string used;  // empty: refused
    std::vector<std::string> notes;
  } cases[] = {
      {"qbst.exe itself, beside QBST.EXE", {"qbst.exe", "QBST.EXE"}, "qbst.exe", {}},
      {"QBST.EXE alone", {"QBST.EXE"}, "QBST.EXE",
       {"no qbst.exe in the current folder; using " + Quoted("QBST.EXE")}},
      {"Qbst.Exe alone", {"Qbst.Exe"}, "Qbst.Exe",
       {"no qbst.exe in the current folder; using " + Quoted("Qbst.Exe")}},
      {"two of them", {"QBST.EXE", "Qbst.exe"}, "",
       {"no qbst.exe in the current folder, and 2 names match it without regard to case: " +
        Quoted("QBST.EXE") + ", " + Quoted("Qbst.exe") + "; rename the one to use to qbst.exe"}},
      {"names that only look alike", {"QBST.EX", "QBST.EXE.BAK", "qbst_exe"}, "",
       {"no qbst.exe in the current folder; quibpatch runs in the game's folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's file system already holds qbst.exe, which would hide the cases where it is
    // absent.
    MemoryFileSystem fs;
    fs.AddFile("camp.chl", chl_);
    for (const std::string& name : c.names) fs.AddFile(name, exe_);
    MemoryQuibpatchStreams streams;
    const Status status = RunQuibpatch(fs, {"camp.chl"}, streams);
    EXPECT_EQ(streams.notes, c.notes);
    for (const std::string& name : c.names) {
      // Only the file named in used may change; in the refused cases used is empty, so every
      // listed file must keep its bytes.
      EXPECT_EQ(fs.Contents(name), name == c.used ? InstalledBytes(exe_, chl_) : exe_) << name;
    }
    if (c.used.empty()) {
      EXPECT_EQ(streams.out, "qbst.exe not found\r\n");
      EXPECT_EQ(ExitStatus(status), 1);
    } else {
      EXPECT_TRUE(status.ok()) << status.message;
    }
  }
}

// Blanks around the word are dropped but those inside belong to the name, so " my camp.chl " opens
// "my camp.chl".
TEST_F(PatchTest, ANameWithBlanksInsideIsOneFile) {
  fs_.AddFile("my camp.chl", chl_);
  const Status status = Run({" my camp.chl "});
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
}

TEST_F(PatchTest, HelpAndVersionPrintAndTouchNothing) {
  // The first element spells out its type because the list's element type is deduced from it; the
  // bare braces after it cannot supply one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {" --help "}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    fs_.log.clear();
    const Status status = Run(args);
    EXPECT_TRUE(status.ok());
    if (args[0] == "--version") {
      EXPECT_EQ(streams_.out, "quibpatch " + std::string(Version()) + "\r\n");
    } else {
      EXPECT_TRUE(streams_.out.starts_with("Usage : quibpatch [filename]\r\n")) << streams_.out;
      EXPECT_NE(streams_.out.find("./--help"), std::string::npos);
    }
    // Not even a lookup is allowed, so help works in a folder without a game.
    EXPECT_TRUE(fs_.log.empty());
  }
  // A file named --help is reached by its path: that word names a file.
  EXPECT_EQ(Run({"./--help"}).message, "file ./--help not found");
}

TEST_F(PatchTest, FilesThatCannotBeOpenedStopWith103BeforeAnyOutput) {
  // A missing file in an existing folder is a refusal with status 1, but a missing folder, as in
  // nodir/camp.chl, is an open failure with 103.
  const struct {
    const char* what;
    std::string name;
    unsigned chl_mode;
    unsigned exe_mode;
    bool root;  // the system would let the process write any file
    std::string message;
  } cases[] = {
      {"read-only executable", "camp.chl", 0644, 0444, false,
       "cannot open " + Quoted("qbst.exe") + " for reading and writing: Permission denied (error "
       "103)"},
      {"read-only executable, for root too", "camp.chl", 0644, 0444, true,
       "cannot open " + Quoted("qbst.exe") + " for reading and writing: Permission denied (error "
       "103)"},
      {"an executable with no bit at all, for root", "camp.chl", 0644, 0, true,
       "cannot open " + Quoted("qbst.exe") + " for reading and writing: Permission denied (error "
       "103)"},
      {"a campaign that cannot be read", "camp.chl", 0200, 0644, false,
       "cannot open " + Quoted("camp.chl") + " for reading: Permission denied (error 103)"},
      {"folder that does not exist", "nodir/camp.chl", 0644, 0644, false,
       "cannot open " + Quoted("nodir/camp.chl") + " for reading: No such file or directory (error "
       "103)"},
      {"a folder, not a file", "sub", 0644, 0644, false,
       "cannot open " + Quoted("sub") + " for reading: Is a directory (error 103)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    // With enforcement off the file system would let the open through, as it does for root. The
    // root cases still expect a refusal, so the game's mode bits have to be checked by the program
    // itself.
    fs.enforce_permissions = !c.root;
    fs.AddFolder("sub");
    fs.AddFile("camp.chl", chl_, c.chl_mode);
    fs.AddFile("qbst.exe", exe_, c.exe_mode);
    MemoryQuibpatchStreams streams;
    const Status status = RunQuibpatch(fs, {c.name}, streams);
    EXPECT_EQ(ExitStatus(status), 103);
    EXPECT_EQ(status.message, c.message);
    // Both files are opened before the banner is written, so a failed open leaves standard output
    // empty.
    EXPECT_EQ(streams.out, "");
    EXPECT_TRUE(Writes(fs).empty());
    EXPECT_EQ(fs.Contents("qbst.exe"), exe_);
  }
}

// The campaign is only read: a read-only one installs, and a writable game with it.
TEST_F(PatchTest, AReadOnlyCampaignInstalls) {
  // Relies on AddFile replacing the fixture's writable camp.chl under the same name.
  fs_.AddFile("camp.chl", chl_, 0444);
  const Status status = Run();
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
}

// Standard output that fails: before the game is touched the run stops with the error's
// number; after the install the failure of the last line is reported too.
TEST_F(PatchTest, AFailedStandardOutputIsAStop) {
  // fail_from counts writes to standard output from 1: the first is the banner, the second the
  // closing line. Error numbers and texts pass through OnThisSystem both when injected and when
  // expected, so the two sides agree on each platform.
  const struct {
    const char* what;
    int fail_from;
    int error;
    std::string message;
    bool installed;
  } cases[] = {
      {"a full disk from the banner on", 1, 28,
       "cannot write the banner to standard output: No space left on device (error 28); "
       "qbst.exe was not changed", false},
      {"a closed standard output", 1, 9,
       "cannot write the banner to standard output: Bad file descriptor (error 9); qbst.exe was "
       "not changed", false},
      {"the closing line only", 2, 5,
       "cannot write \"All Done!\" to standard output: Input/output error (error 5); the "
       "campaign was installed", true},
      // A pipe whose reader has gone: the same stops, with no line.
      {"the banner into a closed pipe", 1, 32, "", false},
      {"the closing line into a closed pipe", 2, 32, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the game and empties the log for each case. The third case installs, so without
    // this the fourth would find a patched game and old writes where it expects none.
    fs_.AddFile("qbst.exe", exe_);
    fs_.log.clear();
    MemoryQuibpatchStreams streams;
    streams.fail_from = c.fail_from;
    streams.out_error = OnThisSystem(c.error);
    const Status status = RunQuibpatch(fs_, {"camp.chl"}, streams);
    EXPECT_TRUE(status.is(StatusKind::kFileError));
    EXPECT_EQ(ExitStatus(status), OnThisSystem(c.error));
    EXPECT_EQ(status.message, OnThisSystem(c.message));
    EXPECT_TRUE(streams.notes.empty());
    // A failed closing line does not undo the install: by then the game is flushed and the undo
    // record gone.
    EXPECT_EQ(fs_.Contents("qbst.exe"), c.installed ? InstalledBytes(exe_, chl_) : exe_);
    EXPECT_EQ(fs_.Paths(), (std::vector<std::string>{"camp.chl", "qbst.exe"}));
    if (!c.installed) {
      // Also covers the undo record, so the banner has to go out before the record is written.
      EXPECT_TRUE(Writes(fs_).empty());
    }
  }
}

// A refusal's line that cannot be written is noted, the refusal's status kept; into a pipe
// whose reader has gone the run ends there, quietly, with that error's number.
TEST_F(PatchTest, ARefusalsLineThatCannotBeWritten) {
  // The full disk yields two notes in this order, first the line that could not be written, then
  // the reason for the refusal, and the status stays 1. The closed pipe yields no notes and its
  // own error number.
  const struct {
    const char* what;
    int error;
    int status;
    std::vector<std::string> notes;
  } cases[] = {
      {"a full disk", 28, 1,
       {"cannot write \"Invalid .chl file\" to standard output: No space left on device "
        "(error 28)",
        Quoted("camp.chl") + " holds 3 bytes; a challenge file holds 15105"}},
      {"a closed pipe", 32, OnThisSystem(32), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three bytes are enough to trigger the size refusal, whose line is then the first write and
    // the one that fails.
    fs_.AddFile("camp.chl", {1, 2, 3});
    fs_.AddFile("qbst.exe", exe_);
    MemoryQuibpatchStreams streams;
    streams.fail_from = 1;
    streams.out_error = OnThisSystem(c.error);
    const Status status = RunQuibpatch(fs_, {"camp.chl"}, streams);
    EXPECT_EQ(ExitStatus(status), c.status);
    // Stops here on a different count, because the loop below indexes streams.notes by the
    // expected size.
    ASSERT_EQ(streams.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(streams.notes[i], OnThisSystem(c.notes[i]));
    }
    EXPECT_EQ(fs_.Contents("qbst.exe"), exe_);
  }
}

}  // namespace
}  // namespace quib
