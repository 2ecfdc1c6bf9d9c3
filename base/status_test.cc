// The error lines: a file's line and the line of what is no file come from one formatter, the
// reason and number always last; a quiet failure keeps its exit status and says nothing.
#include "base/status.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/system_errors.h"

namespace quib {
namespace {

// Builds statuses in memory from a number and a reason, passes them through the calls that word a
// line, and compares the resulting text exactly. No file is touched, so a changed space, quote or
// colon in the wording is enough to fail a row. The later tests cover statuses that must pass
// through unchanged, and one whose line is dropped while its number stays.
TEST(StatusTest, TheLinesOfAFileAndOfWhatIsNoFile) {
  // Nearly every row starts from this one const status, so a row's wording cannot leak into the
  // next.
  const Status full = Status::FileError(28, "No space left on device");
  const struct {
    const char* what;
    Status line;
    std::string message;
  } cases[] = {
      {"a file", full.In("write", "qbst.exe", " at offset 415688"),
       "cannot write " + Quoted("qbst.exe") + " at offset 415688: No space left on device (error "
       "28)"},
      {"a name with a control byte", full.In("write", "a\nb"),
       "cannot write " + Quoted("a\\x0Ab") + ": No space left on device (error 28)"},
      {"standard output", full.Cannot("write the standard output"),
       "cannot write the standard output: No space left on device (error 28)"},
      {"standard input",
       Status::FileError(9, "Bad file descriptor").Cannot("read the standard input"),
       "cannot read the standard input: Bad file descriptor (error 9)"},
      {"a line after the formatter",
       full.Cannot("flush its folder to disk").Prepend("saved " + Quoted("camp.chl") + ", but "),
       "saved " + Quoted("camp.chl") + ", but cannot flush its folder to disk: No space left on "
       "device (error 28)"},
      {"a tail",
       full.Cannot("write the banner to standard output").Append("; x was not changed"),
       "cannot write the banner to standard output: No space left on device (error 28); x was "
       "not changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.line.message, c.message);
  }
  // Because() brings its own leading colon and space, ready to follow a sentence; Number() is the
  // bare bracketed part.
  EXPECT_EQ(full.Because(), ": No space left on device (error 28)");
  EXPECT_EQ(full.Number(), "(error 28)");
}

// A refusal already holds its whole sentence, so In and Cannot hand it back without a verb, name
// or number; an Ok likewise stays ok.
TEST(StatusTest, OnlyAFileErrorTakesTheFormattersLine) {
  const Status refusal = Status::Refusal("Invalid .chl file");
  EXPECT_EQ(refusal.Cannot("write the standard output").message, "Invalid .chl file");
  EXPECT_EQ(refusal.In("write", "camp.chl").message, "Invalid .chl file");
  EXPECT_TRUE(Status::Ok().Cannot("read the standard input").ok());
}

TEST(StatusTest, TheTailOfAnUndoThatFailed) {
  // Only the number is carried over, not "Input/output error", and the leading semicolon lets the
  // text follow a finished line.
  EXPECT_EQ(OldContentsNotPutBack(Status::FileError(5, "Input/output error")),
            "; its old contents could not be put back (error 5)");
}

TEST(StatusTest, AQuietFailureKeepsItsStatusAndHasNoLine) {
  // Cannot gives the status a line first, so the empty message below shows that Quietly removed
  // it.
  const Status pipe = Status::FileError(32, "Broken pipe").Cannot("write the standard output");
  const Status quiet = pipe.Quietly();
  EXPECT_TRUE(quiet.is(StatusKind::kFileError));
  EXPECT_EQ(ExitStatus(quiet), 32);
  EXPECT_EQ(quiet.reason, "Broken pipe");
  EXPECT_EQ(quiet.message, "");
}

}  // namespace
}  // namespace quib
