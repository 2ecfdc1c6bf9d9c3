// The line of a standard stream that fails, as the system's file layer tells its errors: a
// pipe whose reader has gone says nothing and keeps its number; any other failure has its line.
#include "base/process.h"

#include <gtest/gtest.h>

#include <string>

#include "base/file_system.h"

namespace quib {
namespace {

TEST(ProcessTest, AStandardStreamsFailureHasItsLineButAClosedPipeHasNone) {
  FileSystem& fs = RealFileSystem();
  const Status pipe = fs.ErrorOf(FileCondition::kBrokenPipe);
  ASSERT_TRUE(fs.Means(pipe.error, FileCondition::kBrokenPipe));
  const Status quiet =
      StandardStreamFailure(fs, pipe, "write the banner to standard output", "; x was kept");
  EXPECT_TRUE(quiet.is(StatusKind::kFileError));
  EXPECT_EQ(ExitStatus(quiet), pipe.error);
  EXPECT_EQ(quiet.message, "");

  const Status full = fs.ErrorOf(FileCondition::kNoRoom);
  EXPECT_FALSE(fs.Means(full.error, FileCondition::kBrokenPipe));
  const Status line = StandardStreamFailure(fs, full, "write the standard output", "; x was kept");
  EXPECT_EQ(ExitStatus(line), full.error);
  EXPECT_EQ(line.message, "cannot write the standard output: " + full.reason + " (error " +
                              std::to_string(full.error) + "); x was kept");
  EXPECT_EQ(StandardStreamFailure(fs, Status::Refusal("no"), "read the standard input").message,
            "no");
}

}  // namespace
}  // namespace quib
