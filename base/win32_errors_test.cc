/*
 * Checks Win32Error from both ends: a table of Windows codes against the number, text and exit
 * status each must give, then one error carried through In to the finished message line.
 */
#include "base/win32_errors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

TEST(Win32ErrorsTest, CodesBecomeTheirDosNumbers) {
  struct Case {
    DWORD code;
    int dos;
    const char* text;
  };
  // Several codes may share a number, so the text is what tells them apart: access denied and a
  // sharing violation are both 5. The last row takes the fallback, 162 with the code in its text.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, 2, "File not found"},
      {ERROR_PATH_NOT_FOUND, 3, "Path not found"},
      {ERROR_TOO_MANY_OPEN_FILES, 4, "Too many open files"},
      {ERROR_ACCESS_DENIED, 5, "Access denied"},
      {ERROR_SHARING_VIOLATION, 5, "Sharing violation"},
      {ERROR_INVALID_HANDLE, 6, "Invalid handle"},
      {ERROR_INVALID_NAME, 3, "Invalid name"},
      {ERROR_LOCK_VIOLATION, 33, "Lock violation"},
      {ERROR_FILE_EXISTS, 80, "File exists"},
      {ERROR_ALREADY_EXISTS, 80, "File exists"},
      {ERROR_DISK_FULL, 101, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, 101, "Disk full"},
      {ERROR_BROKEN_PIPE, 109, "Broken pipe"},
      {ERROR_NO_DATA, 109, "Broken pipe"},
      {ERROR_PIPE_NOT_CONNECTED, 109, "Broken pipe"},
      {ERROR_WRITE_PROTECT, 150, "Disk is write-protected"},
      {ERROR_NOT_READY, 152, "Drive not ready"},
      {ERROR_GEN_FAILURE, 162, "General failure"},
      {12345, 162, "Windows error 12345"},
  };
  // EXPECT, not ASSERT, lets the remaining rows run after a mismatch; the streamed code names the
  // row that failed.
  for (const Case& c : cases) {
    const Status status = Win32Error(c.code);
    EXPECT_TRUE(status.is(StatusKind::kFileError)) << c.code;
    EXPECT_EQ(status.error, c.dos) << c.code;
    EXPECT_EQ(status.reason, c.text) << c.code;
    EXPECT_EQ(ExitStatus(status), c.dos) << c.code;
  }
}

TEST(Win32ErrorsTest, TheOneFileErrorLine) {
  // The third argument brings its own leading space, since it follows the name directly.
  EXPECT_EQ(Win32Error(ERROR_ACCESS_DENIED).In("write", "qbst.exe", " at offset 415688").message,
            "cannot write qbst.exe at offset 415688: Access denied (error 5)");
}

}  // namespace
}  // namespace quib
