#include "base/win32_errors.h"

#include <windows.h>

#include <string>

namespace quib {
namespace {

struct ErrorRow {
  DWORD code;        // what Windows says (GetLastError)
  int dos;           // the number the program reports and exits with
  const char* text;  // the reason in the file-error line
};

// Codes up to 18, 32, 33, 80 and 109 (a broken pipe, as DOS's successors numbered it) are DOS's
// own numbers; DOS's critical errors (19..31) are reported as DOS programs did, 131 higher (150
// write-protected .. 162 general failure); a full disk is the failed write 101; the later codes
// are folded into the DOS number nearest in meaning.
constexpr ErrorRow kErrorTable[] = {
    {ERROR_INVALID_FUNCTION, kDosInvalidFunction, "Invalid function"},
    {ERROR_FILE_NOT_FOUND, kDosFileNotFound, "File not found"},
    {ERROR_PATH_NOT_FOUND, kDosPathNotFound, "Path not found"},
    {ERROR_TOO_MANY_OPEN_FILES, kDosTooManyOpenFiles, "Too many open files"},
    {ERROR_ACCESS_DENIED, kDosAccessDenied, "Access denied"},
    {ERROR_INVALID_HANDLE, kDosInvalidHandle, "Invalid handle"},
    {ERROR_NOT_ENOUGH_MEMORY, 8, "Not enough memory"},
    {ERROR_OUTOFMEMORY, 8, "Not enough memory"},
    {ERROR_INVALID_ACCESS, 12, "Invalid access"},
    {ERROR_INVALID_DRIVE, 15, "Invalid drive"},
    {ERROR_NOT_SAME_DEVICE, 17, "Not the same drive"},
    {ERROR_WRITE_PROTECT, kDosWriteProtected, "Disk is write-protected"},
    {ERROR_NOT_READY, 152, "Drive not ready"},
    {ERROR_CRC, 154, "Data error (CRC)"},
    {ERROR_SEEK, 156, "Seek error"},
    {ERROR_SECTOR_NOT_FOUND, 158, "Sector not found"},
    {ERROR_WRITE_FAULT, 160, "Write fault"},
    {ERROR_READ_FAULT, 161, "Read fault"},
    {ERROR_GEN_FAILURE, kDosGeneralFailure, "General failure"},
    {ERROR_SHARING_VIOLATION, kDosAccessDenied, "Sharing violation"},  // open elsewhere
    {ERROR_LOCK_VIOLATION, kDosLockViolation, "Lock violation"},  // locked elsewhere
    {ERROR_HANDLE_DISK_FULL, kDosWriteError, "Disk full"},
    {ERROR_DISK_FULL, kDosWriteError, "Disk full"},
    {ERROR_FILE_EXISTS, kDosFileExists, "File exists"},
    {ERROR_BROKEN_PIPE, kDosBrokenPipe, "Broken pipe"},
    {ERROR_NO_DATA, kDosBrokenPipe, "Broken pipe"},  // a write after the reader closed
    {ERROR_PIPE_NOT_CONNECTED, kDosBrokenPipe, "Broken pipe"},  // the same, as Wine says it
    {ERROR_ALREADY_EXISTS, kDosFileExists, "File exists"},
    {ERROR_NOT_SUPPORTED, kDosInvalidFunction, "Not supported"},
    {ERROR_INVALID_PARAMETER, kDosInvalidParameter, "Invalid parameter"},
    {ERROR_NOT_A_REPARSE_POINT, kDosInvalidParameter, "Not a symbolic link"},
    {ERROR_INVALID_NAME, kDosPathNotFound, "Invalid name"},
    {ERROR_BAD_PATHNAME, kDosPathNotFound, "Invalid path"},
    {ERROR_DIRECTORY, kDosPathNotFound, "Not a folder"},
    {ERROR_FILENAME_EXCED_RANGE, kDosPathNotFound, "Name too long"},
    {ERROR_NO_UNICODE_TRANSLATION, kDosPathNotFound, "Name is not valid UTF-8"},
    {ERROR_CANT_RESOLVE_FILENAME, kDosPathNotFound, "Too many symbolic links"},
    {ERROR_NEGATIVE_SEEK, 156, "Seek error"},
    {ERROR_HANDLE_EOF, 100, "Read past the end of the file"},
    {ERROR_BAD_NETPATH, kDosPathNotFound, "Network path not found"},
    {ERROR_NETWORK_ACCESS_DENIED, kDosAccessDenied, "Network access denied"},
    {ERROR_UNRECOGNIZED_VOLUME, kDosGeneralFailure, "Unrecognized volume"},
    {ERROR_FILE_CORRUPT, kDosGeneralFailure, "File corrupt"},
    {ERROR_DISK_CORRUPT, kDosGeneralFailure, "Disk corrupt"},
    {ERROR_IO_DEVICE, kDosGeneralFailure, "Device I/O error"},
    {ERROR_DEVICE_NOT_CONNECTED, 152, "Device not connected"},
    {ERROR_USER_MAPPED_FILE, kDosAccessDenied, "File is mapped by another program"},
};

}  // namespace

Status Win32Error(std::uint32_t code) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.code == code) return Status::FileError(row.dos, row.text);
  }
  return Status::FileError(kDosGeneralFailure, "Windows error " + std::to_string(code));
}

}  // namespace quib
