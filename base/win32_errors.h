// Windows error codes as the programs report them: the DOS error numbers their exit statuses
// use (2 file not found, 3 path not found, 5 access denied, 100 and up as DOS programs had
// them), each with its text, through one table. Windows only.
#ifndef QUIB_BASE_WIN32_ERRORS_H_
#define QUIB_BASE_WIN32_ERRORS_H_

#include <cstdint>

#include "base/status.h"

namespace quib {

// The DOS error numbers the Windows file layer reports; every other code maps to one of them.
inline constexpr int kDosInvalidFunction = 1;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosLockViolation = 33;
inline constexpr int kDosFileExists = 80;
inline constexpr int kDosInvalidParameter = 87;
inline constexpr int kDosWriteError = 101;  // also kErrorShortWrite: a full disk stops a write
inline constexpr int kDosBrokenPipe = 109;  // a pipe whose other end is closed
inline constexpr int kDosWriteProtected = 150;
inline constexpr int kDosGeneralFailure = 162;

// The file error (without context) for a Windows error code (GetLastError): its DOS number and
// the table's text for the code. A code the table does not know is the general failure 162,
// its text naming the code ("Windows error 1392").
Status Win32Error(std::uint32_t code);

}  // namespace quib

#endif  // QUIB_BASE_WIN32_ERRORS_H_
