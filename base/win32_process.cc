// The process on Windows: the arguments from the wide command line, converted to UTF-8 (argv
// holds them in the ANSI code page, which cannot spell every name), the C library's standard
// streams switched from text mode to binary, and the seam's reads and writes made with ReadFile
// and WriteFile on the standard handles. A standard handle that is a console (GetConsoleMode
// answers for it) is written with WriteConsoleW, the text converted from UTF-8 to UTF-16, so
// that every character shows as itself whatever the console's code page; a file or a pipe gets
// the bytes as they are. Files are handles, never descriptors 0-2: nothing needs holding.
// Windows sends no signal for a closed pipe: the write fails. A program is found in PATH alone
// (never in the current folder, which CreateProcessW would search first) and given a command
// line quoted as CommandLineToArgvW reads it.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/process.h"
#include "base/utf8.h"
#include "base/whole_transfer.h"
#include "base/win32_errors.h"

namespace quib {
namespace {

std::string Utf8(const wchar_t* wide) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return "";
  std::string text(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), count, nullptr, nullptr);
  text.pop_back();  // the NUL
  return text;
}

// The standard handle, or none (a stream closed at start: no handle, or an invalid one).
HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// text to a console as UTF-16, a piece at a time from a buffer on the stack: nothing is
// allocated, so a way out's thread may write its line so.
Status WriteToConsole(HANDLE console, std::string_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units");
  std::array<char16_t, 512> units;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t count = Utf16Piece(text, &at, units);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(units.data());
    const Status s = WriteWhole(
        std::span<const std::uint8_t>(bytes, count * sizeof(char16_t)),
        [console](std::span<const std::uint8_t> rest, std::size_t, std::size_t* put) {
          DWORD written = 0;
          const BOOL ok = WriteConsoleW(console, rest.data(),
                                        static_cast<DWORD>(rest.size() / sizeof(char16_t)),
                                        &written, nullptr);
          *put = written * sizeof(char16_t);
          return ok ? Status::Ok() : Win32Error(GetLastError());
        });
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status WriteTo(DWORD which, std::string_view text) {
  if (text.empty()) return Status::Ok();
  const HANDLE handle = StandardHandle(which);
  if (handle == nullptr) return Win32Error(ERROR_INVALID_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return WriteToConsole(handle, text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteWhole(std::span<const std::uint8_t>(bytes, text.size()),
                    [handle](std::span<const std::uint8_t> rest, std::size_t, std::size_t* put) {
                      const DWORD ask = static_cast<DWORD>(
                          std::min<std::size_t>(rest.size(), 1u << 30));
                      DWORD written = 0;
                      const BOOL ok = WriteFile(handle, rest.data(), ask, &written, nullptr);
                      *put = written;
                      return ok ? Status::Ok() : Win32Error(GetLastError());
                    });
}

// The line of the live InterruptNotice.
char interrupt_line[InterruptNotice::kMostBytes];
DWORD interrupt_length = 0;

// Runs on a thread of its own: the line, then the end an interrupt has on Windows.
BOOL WINAPI EndWithLine(DWORD event) {
  (void)event;
  (void)WriteTo(STD_ERROR_HANDLE, std::string_view(interrupt_line, interrupt_length));
  ExitProcess(0xC000013A);
  return TRUE;
}

}  // namespace

InterruptNotice::InterruptNotice(std::string_view line) {
  interrupt_length = static_cast<DWORD>(std::min(line.size(), sizeof interrupt_line));
  std::copy_n(line.data(), interrupt_length, interrupt_line);
  SetConsoleCtrlHandler(EndWithLine, TRUE);
}

InterruptNotice::~InterruptNotice() { SetConsoleCtrlHandler(EndWithLine, FALSE); }

std::vector<std::string> StartProgram(int argc, char** argv, ClosedPipe closed_pipe) {
  (void)closed_pipe;  // no signal comes for a closed pipe here
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

Status ReadStandardInput(std::size_t limit, std::vector<std::uint8_t>* data) {
  data->clear();
  const HANDLE handle = StandardHandle(STD_INPUT_HANDLE);
  if (handle == nullptr) return Win32Error(ERROR_INVALID_HANDLE);
  return ReadToEnd(limit,
                   [handle](std::span<std::uint8_t> into, std::size_t* got) {
                     DWORD read = 0;
                     const BOOL ok =
                         ReadFile(handle, into.data(), static_cast<DWORD>(into.size()), &read,
                                  nullptr);
                     *got = read;
                     if (ok) return Status::Ok();
                     const DWORD error = GetLastError();
                     // A pipe whose writer has closed it, read to its end.
                     if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                       return Status::Ok();
                     }
                     return Win32Error(error);
                   },
                   data);
}

// A file on the disk is told as the file layer tells it: the volume serial number and the file
// index are its device and inode. A console, a pipe or NUL is no regular file. Where the handle
// does not say its volume (Wine's for an inherited descriptor), its file ID alone tells it.
Status StandardOutputInfo(FileInfo* info) {
  *info = FileInfo{};
  const HANDLE handle = StandardHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr) return Win32Error(ERROR_INVALID_HANDLE);
  if (GetFileType(handle) != FILE_TYPE_DISK) return Status::Ok();
  BY_HANDLE_FILE_INFORMATION by_handle;
  FILE_ID_INFO id;
  if (GetFileInformationByHandle(handle, &by_handle)) {
    info->is_directory = (by_handle.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->device = by_handle.dwVolumeSerialNumber;
    info->inode = (static_cast<std::uint64_t>(by_handle.nFileIndexHigh) << 32) |
                  by_handle.nFileIndexLow;
  } else if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    info->device = 0;  // not known
    std::memcpy(&info->inode, id.FileId.Identifier, sizeof info->inode);
  } else {
    return Win32Error(GetLastError());
  }
  info->is_regular = !info->is_directory;
  return Status::Ok();
}

Status WriteStandardOutput(std::string_view text) { return WriteTo(STD_OUTPUT_HANDLE, text); }
Status WriteStandardError(std::string_view text) { return WriteTo(STD_ERROR_HANDLE, text); }

namespace {

std::wstring Wide(const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), count);
  return wide;
}

// word quoted for a command line as CommandLineToArgvW and the C library split it: in
// double quotes, a quote as \", the backslashes before a quote or the closing quote doubled.
std::wstring Quoted(const std::wstring& word) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace

Status RunProgram(const std::vector<std::string>& words, std::string* output, int* exit_status) {
  output->clear();
  // The program: words[0] in a folder of PATH.
  std::wstring path(32767, L'\0');
  const DWORD path_size = GetEnvironmentVariableW(L"PATH", path.data(),
                                                  static_cast<DWORD>(path.size()));
  path.resize(path_size < path.size() ? path_size : 0);
  std::wstring program(MAX_PATH * 8, L'\0');
  const DWORD found = SearchPathW(path.c_str(), Wide(words[0]).c_str(), L".exe",
                                  static_cast<DWORD>(program.size()), program.data(), nullptr);
  if (path.empty() || found == 0 || found >= program.size()) return Status::FromErrno(ENOENT);
  program.resize(found);
  std::wstring command_line;
  for (const std::string& word : words) {
    command_line += (command_line.empty() ? L"" : L" ") + Quoted(Wide(word));
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return Win32Error(GetLastError());
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const HANDLE null_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process);
  const DWORD start_error = GetLastError();
  CloseHandle(write_end);
  if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
  if (!started) {
    CloseHandle(read_end);
    return Win32Error(start_error);
  }
  char buffer[4096];
  DWORD read = 0;
  DWORD read_error = 0;
  while (true) {
    if (!ReadFile(read_end, buffer, sizeof buffer, &read, nullptr)) {
      if (GetLastError() != ERROR_BROKEN_PIPE) read_error = GetLastError();
      break;
    }
    if (read == 0) break;
    output->append(buffer, read);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (read_error != 0) return Win32Error(read_error);
  *exit_status = static_cast<int>(code);
  return Status::Ok();
}

}  // namespace quib
