// The form in which the Win32 file layer hands a name to Windows: the \\?\ form of its full
// path, to which the 260-character limit (MAX_PATH) of the plain form does not apply. Windows only.
#ifndef QUIB_BASE_WIN32_LONG_PATH_H_
#define QUIB_BASE_WIN32_LONG_PATH_H_

#include <string>

namespace quib {

// name (UTF-16) made whole by GetFullPathNameW against the current folder (a relative name, a
// drive's own current folder for "C:name", "." and "..", '/' as '\'), then prefixed: "C:\dir" is
// "\\?\C:\dir", "\\server\share\dir" is "\\?\UNC\server\share\dir". A name already in the \\?\
// form or a device's \\.\ form (NUL and CON come back from GetFullPathNameW so) is left as it
// is; so is an empty name, and one GetFullPathNameW refuses, for the call it is given to to
// refuse with Windows' own error.
std::wstring LongPathForm(const std::wstring& name);

}  // namespace quib

#endif  // QUIB_BASE_WIN32_LONG_PATH_H_
