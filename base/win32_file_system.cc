// The file layer on Windows: CreateFileW and the handle calls, names UTF-8 in the program and
// UTF-16 at the API, errors as the DOS numbers of the one table (win32_errors.h).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/folder_separator.h"
#include "base/win32_errors.h"
#include "base/win32_long_path.h"

namespace quib {
namespace {

Status LastError() { return Win32Error(GetLastError()); }

// name as UTF-16 in its \\?\ form (LongPathForm: no 260-character limit); false (and the
// error for it) when it is no UTF-8, holds a NUL or an entry longer than any Windows file
// system takes.
bool Wide(const std::string& name, std::wstring* wide, Status* error) {
  wide->clear();
  if (name.find('\0') != std::string::npos) {
    *error = Win32Error(ERROR_INVALID_NAME);
    return false;
  }
  if (name.empty()) return true;
  if (name.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    *error = Win32Error(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const int length = static_cast<int>(name.size());
  const int count =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
  if (count <= 0) {
    *error = Win32Error(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  wide->resize(static_cast<std::size_t>(count));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, wide->data(), count);
  // No file system of Windows takes an entry of more than 255 UTF-16 units; Windows (and Wine)
  // may say "not found" for one, which is not the reason.
  constexpr std::size_t kMostEntryUnits = 255;
  std::size_t entry = 0;
  for (const wchar_t unit : *wide) {
    entry = unit == L'\\' || unit == L'/' ? 0 : entry + 1;
    if (entry > kMostEntryUnits) {
      *error = Win32Error(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
  }
  *wide = LongPathForm(*wide);
  return true;
}

// name (UTF-16 from the API) as UTF-8; false when it holds a lone surrogate.
bool Narrow(const wchar_t* name, std::string* narrow) {
  narrow->clear();
  const int count = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, nullptr, 0,
                                        nullptr, nullptr);
  if (count <= 1) return count == 1;
  narrow->resize(static_cast<std::size_t>(count));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, narrow->data(), count, nullptr,
                      nullptr);
  narrow->pop_back();  // the NUL
  return true;
}

// The write bits that the read-only attribute stands for.
unsigned ModeOf(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

// The other way: a mode without any write bit is the read-only attribute.
bool IsReadOnlyMode(unsigned mode) { return (mode & 0222) == 0; }
DWORD AttributesOf(unsigned mode) {
  return IsReadOnlyMode(mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

std::int64_t TimeOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) *
         100;
}

// What a handle on the disk says: the kind, the read-only attribute as the write bits, the
// size, the links, the volume serial number and file index as device and inode.
void Describe(const BY_HANDLE_FILE_INFORMATION& by_handle, FileInfo* info) {
  *info = FileInfo{};
  const DWORD attributes = by_handle.dwFileAttributes;
  info->is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->is_regular = !info->is_directory;
  info->mode = ModeOf(attributes);
  info->size = (static_cast<std::uint64_t>(by_handle.nFileSizeHigh) << 32) |
               by_handle.nFileSizeLow;
  info->links = by_handle.nNumberOfLinks;
  info->device = by_handle.dwVolumeSerialNumber;
  info->inode = (static_cast<std::uint64_t>(by_handle.nFileIndexHigh) << 32) |
                by_handle.nFileIndexLow;
  info->modified_ns = TimeOf(by_handle.ftLastWriteTime);
}

// Every other program may read, write, rename and delete a file this layer has open, as on
// POSIX: an open file never stops the safe replace of another.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One transfer moves at most this much (a DWORD's count).
constexpr std::size_t kMaxTransfer = 1u << 30;

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Where File::Lock locks: the last byte a file could ever reach.
constexpr std::uint64_t kLockOffset = (std::uint64_t{1} << 63) - 2;

class Win32File final : public File {
 public:
  Win32File(HANDLE handle, bool on_disk) : handle_(handle), on_disk_(on_disk) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  Status Size(std::uint64_t* size) override {
    *size = 0;
    if (!on_disk_) return Status::Ok();  // a device has no size, as a POSIX device is 0
    LARGE_INTEGER value;
    if (!GetFileSizeEx(handle_, &value)) return LastError();
    *size = static_cast<std::uint64_t>(value.QuadPart);
    return Status::Ok();
  }

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(out.size(), kMaxTransfer));
    if (!ReadFile(handle_, out.data(), want, &n, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return Status::Ok();  // the end
      return Win32Error(error);
    }
    *got = n;
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::size_t* put) override {
    *put = 0;
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(data.size(), kMaxTransfer));
    if (!WriteFile(handle_, data.data(), want, &n, &at)) return LastError();
    *put = n;
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) {
      return LastError();
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (!on_disk_) return Status::Ok();
    if (!FlushFileBuffers(handle_)) return LastError();
    return Status::Ok();
  }

  Status Info(FileInfo* info) override {
    *info = FileInfo{};
    if (!on_disk_) {  // a device such as NUL: neither a file nor a folder
      info->mode = 0666;
      return Status::Ok();
    }
    BY_HANDLE_FILE_INFORMATION by_handle;
    if (!GetFileInformationByHandle(handle_, &by_handle)) return LastError();
    Describe(by_handle, info);
    return Status::Ok();
  }

  // The write bits become the read-only attribute (none: read-only); the other bits have no
  // place on Windows and are accepted.
  Status ChangeMode(unsigned mode) override {
    if (!on_disk_) return Status::Ok();
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
      return LastError();
    }
    const bool read_only = IsReadOnlyMode(mode);
    if (((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) == read_only) {
      return Status::Ok();
    }
    DWORD attributes = basic.FileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    if (read_only) attributes |= FILE_ATTRIBUTE_READONLY;
    FILE_BASIC_INFO changed{};  // times of 0 stay as they are
    changed.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &changed, sizeof changed)) {
      return LastError();
    }
    return Status::Ok();
  }

  // Windows locks byte ranges and stops other handles' reads and writes in them; the lock is
  // taken on one byte far past any file's end, so that it stops nothing but another lock, as
  // the advisory lock of POSIX. Held elsewhere: the lock violation (33) at once, or a wait.
  Status Lock(bool wait) override {
    if (!on_disk_) return Win32Error(ERROR_INVALID_FUNCTION);
    OVERLAPPED at = At(kLockOffset);
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(handle_, flags, 0, 1, 0, &at)) {
      const DWORD error = GetLastError();
      return Win32Error(error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error);
    }
    return Status::Ok();
  }

  // --- The bounded lock wait: the lock tried now and then until it is free or time is up.
  Status LockWithin(int milliseconds) override {
    if (!on_disk_) return Win32Error(ERROR_INVALID_FUNCTION);
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 1;  // ms, growing to 50
    for (;;) {
      OVERLAPPED at = At(kLockOffset);
      if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        return Status::Ok();
      }
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return Win32Error(error);
      if (GetTickCount64() - start >= static_cast<ULONGLONG>(milliseconds)) {
        return Win32Error(ERROR_LOCK_VIOLATION);
      }
      Sleep(pause);
      pause = std::min<DWORD>(pause * 2, 50);
    }
  }

  // Shared locks and release: the byte Lock locks, without LOCKFILE_EXCLUSIVE_LOCK. A lock
  // this handle holds is released first, as flock(2) converts one kind into the other.
  Status LockShared(bool wait) override {
    if (!on_disk_) return Win32Error(ERROR_INVALID_FUNCTION);
    (void)Unlock();
    OVERLAPPED at = At(kLockOffset);
    const DWORD flags = wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY;
    if (!LockFileEx(handle_, flags, 0, 1, 0, &at)) {
      const DWORD error = GetLastError();
      return Win32Error(error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error);
    }
    return Status::Ok();
  }

  // No lock held by this handle is nothing to release: Windows says so with ERROR_NOT_LOCKED,
  // Wine with the lock violation.
  Status Unlock() override {
    if (!on_disk_) return Win32Error(ERROR_INVALID_FUNCTION);
    OVERLAPPED at = At(kLockOffset);
    if (!UnlockFileEx(handle_, 0, 1, 0, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_NOT_LOCKED && error != ERROR_LOCK_VIOLATION) return Win32Error(error);
    }
    return Status::Ok();
  }

  Status Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return LastError();
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  bool on_disk_;
};

// Attributes a replacing copy takes over from the file it replaces (the read-only one never
// reaches a replace: such a file is refused first).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Win32FileSystem final : public FileSystem {
 public:
  Status OpenExisting(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_READ | GENERIC_WRITE, file);
  }

  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_READ, file);
  }

  // A new name from the process id and a counter, tried until one is free; the mode as
  // AttributesOf has it.
  Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                         std::unique_ptr<File>* file) override {
    static unsigned counter = 0;
    const DWORD attributes = AttributesOf(mode);
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string name = prefix + "." + Suffix(GetCurrentProcessId(), GetTickCount(),
                                                     ++counter);
      std::wstring wide;
      Status error;
      if (!Wide(name, &wide, &error)) return error;
      const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                        nullptr, CREATE_NEW, attributes, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
        return Win32Error(code);
      }
      *path = name;
      *file = std::make_unique<Win32File>(handle, true);
      return Status::Ok();
    }
    return Win32Error(ERROR_FILE_EXISTS);
  }

  // Through a handle that reads only attributes (so a folder, and a file no one may read,
  // answer too): the kind, the size, the read-only attribute as the write bits, the links.
  Status Stat(const std::string& path, FileInfo* info) override {
    std::wstring wide;
    Status error;
    if (!Wide(path, &wide, &error)) return error;
    if (wide.empty()) return Win32Error(ERROR_PATH_NOT_FOUND);
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION by_handle;
    const bool on_disk = GetFileType(handle) == FILE_TYPE_DISK;
    const bool known = !on_disk || GetFileInformationByHandle(handle, &by_handle);
    const DWORD code = GetLastError();
    CloseHandle(handle);
    *info = FileInfo{};
    if (!on_disk) {  // a device such as NUL or CON: neither a file nor a folder
      info->mode = 0666;
      return Status::Ok();
    }
    if (!known) return Win32Error(code);
    Describe(by_handle, info);
    return Status::Ok();
  }

  // Never through a link: a name that is taken, by a link too, is the file-exists error (80).
  // The mode as AttributesOf has it; the handle may write even to a read-only file.
  Status CreateNew(const std::string& path, unsigned mode, std::unique_ptr<File>* file) override {
    std::wstring wide;
    Status error;
    if (!Wide(path, &wide, &error)) return error;
    if (wide.empty()) return Win32Error(ERROR_PATH_NOT_FOUND);
    const DWORD attributes = AttributesOf(mode);
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                    attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    *file = std::make_unique<Win32File>(handle, true);
    return Status::Ok();
  }

  Status ListFolder(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    std::wstring wide;
    Status error;
    if (!Wide(path.empty() ? std::string(".") : path, &wide, &error)) return error;
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/' && wide.back() != L':') {
      wide += L'\\';
    }
    wide += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return Status::Ok();
      return Win32Error(code);
    }
    DWORD code = ERROR_NO_MORE_FILES;
    do {
      std::string name;
      if (!Narrow(found.cFileName, &name) || name == "." || name == "..") continue;
      names->push_back(std::move(name));
    } while (FindNextFileW(search, &found) || (code = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) return Win32Error(code);
    return Status::Ok();
  }

  // Windows opens a symbolic link's target itself; the layer follows none of its own.
  // A name that is not there is told apart (file or path not found), as POSIX's readlink does.
  Status ReadLink(const std::string& path, std::string* target) override {
    target->clear();
    std::wstring wide;
    Status error;
    if (!Wide(path, &wide, &error)) return error;
    if (wide.empty()) return Win32Error(ERROR_PATH_NOT_FOUND);
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return LastError();
    return ErrorOf(FileCondition::kNotALink);
  }

  // The one rename that replaces: MOVEFILE_REPLACE_EXISTING, and MOVEFILE_WRITE_THROUGH, so it
  // is on the disk when this returns (what SyncFolder does on POSIX).
  Status Rename(const std::string& from, const std::string& to) override {
    std::wstring wide_from;
    std::wstring wide_to;
    Status error;
    if (!Wide(from, &wide_from, &error) || !Wide(to, &wide_to, &error)) return error;
    const DWORD old = GetFileAttributesW(wide_to.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & kKeptAttributes) != 0) {
      const DWORD mine = GetFileAttributesW(wide_from.c_str());
      if (mine != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(wide_from.c_str(), (mine & ~FILE_ATTRIBUTE_NORMAL) |
                                                  (old & kKeptAttributes));
      }
    }
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    return Status::Ok();
  }

  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    std::wstring wide_from;
    std::wstring wide_to;
    Status error;
    if (!Wide(from, &wide_from, &error) || !Wide(to, &wide_to, &error)) return error;
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return LastError();  // a taken name: ERROR_ALREADY_EXISTS, the layer's kExists
    }
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    std::wstring wide;
    Status error;
    if (!Wide(path, &wide, &error)) return error;
    if (!DeleteFileW(wide.c_str())) return LastError();
    return Status::Ok();
  }

  // Windows flushes no folder; the write-through rename is durable already.
  Status SyncFolder(const std::string& path) override {
    (void)path;
    return Status::Ok();
  }

  unsigned NewFileMode() override { return 0666; }
  bool NamesIgnoreAsciiCase() const override { return true; }
  bool RenamesOverOpenFiles() const override { return false; }

  bool Means(int error, FileCondition condition) const override {
    switch (condition) {
      case FileCondition::kNoEntry:
        return error == kDosFileNotFound || error == kDosPathNotFound;
      case FileCondition::kNotAFolder: return error == kDosPathNotFound;
      case FileCondition::kNotALink: return error == kDosInvalidParameter;
      case FileCondition::kIsAFolder: return error == kDosAccessDenied;
      case FileCondition::kNoRoom: return error == kDosWriteError;
      case FileCondition::kFolderRefuses:
        return error == kDosAccessDenied || error == kDosWriteProtected;
      case FileCondition::kNameTooLong: return error == kDosPathNotFound;
      case FileCondition::kOwnerRefused: return false;  // files here take no owner
      case FileCondition::kTooManyLinks: return error == kDosPathNotFound;
      case FileCondition::kExists: return error == kDosFileExists;
      case FileCondition::kLockHeld: return error == kDosLockViolation;
      case FileCondition::kReadOnly: return error == kDosAccessDenied;
      case FileCondition::kTooLarge: return false;  // no file-size limit of the process
      case FileCondition::kCannotCarry:
        return error == kDosAccessDenied || error == kDosInvalidFunction ||
               error == kDosInvalidParameter || error == kDosWriteError;
      case FileCondition::kBrokenPipe: return error == kDosBrokenPipe;
    }
    return false;
  }

  Status ErrorOf(FileCondition condition) const override {
    switch (condition) {
      case FileCondition::kNoEntry: return Win32Error(ERROR_FILE_NOT_FOUND);
      case FileCondition::kNotAFolder: return Win32Error(ERROR_DIRECTORY);
      case FileCondition::kNotALink: return Win32Error(ERROR_NOT_A_REPARSE_POINT);
      case FileCondition::kIsAFolder: return Win32Error(ERROR_ACCESS_DENIED);
      case FileCondition::kNoRoom: return Win32Error(ERROR_DISK_FULL);
      case FileCondition::kFolderRefuses: return Win32Error(ERROR_ACCESS_DENIED);
      case FileCondition::kNameTooLong: return Win32Error(ERROR_FILENAME_EXCED_RANGE);
      case FileCondition::kOwnerRefused: return Win32Error(ERROR_ACCESS_DENIED);
      case FileCondition::kTooManyLinks: return Win32Error(ERROR_CANT_RESOLVE_FILENAME);
      case FileCondition::kExists: return Win32Error(ERROR_FILE_EXISTS);
      case FileCondition::kLockHeld: return Win32Error(ERROR_LOCK_VIOLATION);
      case FileCondition::kReadOnly: return Win32Error(ERROR_ACCESS_DENIED);
      case FileCondition::kTooLarge: return Win32Error(ERROR_DISK_FULL);
      case FileCondition::kCannotCarry: return Win32Error(ERROR_NOT_SUPPORTED);
      case FileCondition::kBrokenPipe: return Win32Error(ERROR_BROKEN_PIPE);
    }
    return Win32Error(ERROR_INVALID_PARAMETER);
  }

 private:
  static std::string Suffix(DWORD process, DWORD ticks, unsigned counter) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t value = (static_cast<std::uint64_t>(process) << 32) ^
                          (static_cast<std::uint64_t>(ticks) * 2654435761u) ^ counter;
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
      suffix.push_back(kDigits[value % 36]);
      value /= 36;
    }
    return suffix;
  }

  // Never creates. A folder is refused (Windows: access denied); a device such as NUL opens
  // and reads as an empty file, as /dev/null does on POSIX. For writing, a read-only file is
  // refused with access denied, as Windows refuses it, also where the process could write it
  // all the same (Wine run as root).
  static Status Open(const std::string& path, DWORD access, std::unique_ptr<File>* file) {
    std::wstring wide;
    Status error;
    if (!Wide(path, &wide, &error)) return error;
    if (wide.empty()) return Win32Error(ERROR_PATH_NOT_FOUND);
    const HANDLE handle = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    const bool on_disk = GetFileType(handle) == FILE_TYPE_DISK;
    if ((access & GENERIC_WRITE) != 0 && on_disk) {
      BY_HANDLE_FILE_INFORMATION by_handle;
      DWORD code = 0;
      if (!GetFileInformationByHandle(handle, &by_handle)) {
        code = GetLastError();
      } else if ((by_handle.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        code = ERROR_ACCESS_DENIED;
      }
      if (code != 0) {
        CloseHandle(handle);
        return Win32Error(code);
      }
    }
    *file = std::make_unique<Win32File>(handle, on_disk);
    return Status::Ok();
  }
};

}  // namespace

bool BackslashSeparatesFolders() { return true; }

// The name converted here, in normal context, so that Remove needs no conversion: the C
// library's remove would read the UTF-8 bytes in the ANSI code page.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 names");

bool RemovableName::Prepare(const std::string& name) {
  Forget();
  if (name.empty() || name.size() > kMostBytes) return false;
  std::wstring wide;
  Status error;
  if (!Wide(name, &wide, &error) || wide.size() + 1 > kUnits) return false;
  std::memcpy(storage_, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  length_ = wide.size();
  return true;
}

int RemovableName::Remove(const char* tail) const {
  if (length_ == 0) return kDosFileNotFound;
  wchar_t name[kUnits];
  std::size_t at = length_;
  std::memcpy(name, storage_, at * sizeof(wchar_t));
  for (; *tail != '\0'; ++tail) {
    if (at + 1 >= kUnits) return kDosPathNotFound;
    name[at++] = static_cast<wchar_t>(static_cast<unsigned char>(*tail));
  }
  name[at] = L'\0';
  return DeleteFileW(name) ? 0 : Win32Error(GetLastError()).error;
}

int RenameNoReplaceNow(const char* from, const char* to) {
  return RealFileSystem().RenameNoReplace(from, to).error;
}

FileSystem& RealFileSystem() {
  static Win32FileSystem fs;
  return fs;
}

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// How much of path is its root: "C:\" 3, "C:" 2, "\" or "/" 1, none 0.
std::size_t RootLength(const std::string& path) {
  std::size_t n = 0;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    n = 2;
  }
  if (path.size() > n && IsSeparator(path[n])) ++n;
  return n;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t root = RootLength(path);
  const auto separator = path.find_last_of("/\\");
  if (separator == std::string::npos || separator < root) {
    return root > 0 ? path.substr(0, root) : ".";
  }
  return path.substr(0, separator);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  if (folder.empty() || IsSeparator(folder.back()) ||
      RootLength(folder) == folder.size()) {
    return folder + name;
  }
  return folder + "/" + name;
}

}  // namespace quib
