// The file layer every program goes through: a small interface over the few operations they
// need (the real one per system), whole transfers, opening with "not found" told apart.
#ifndef QUIB_BASE_FILE_SYSTEM_H_
#define QUIB_BASE_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace quib {

// Every Status from this layer is a file error without context, carrying the system's number
// and its text (errno on POSIX, ENOENT for a missing file; the DOS numbers on Windows, 2 for a
// missing file): callers tell the cases apart by asking the layer what a number means
// (FileSystem::Means) and add the operation and the file with Status::In.
//
// ReadAt and WriteAt are one transfer each and may move fewer bytes than asked without error
// (a signal, a pipe, a file system's own limit); *got == 0 means the end of the file. Callers go
// through ReadFully and WriteFully, which carry the one rule for what a short transfer means.
struct FileInfo;

// One extended attribute of a file (an ACL is the attribute system.posix_acl_access).
struct FileAttribute {
  std::string name;
  std::vector<std::uint8_t> value;
  bool operator==(const FileAttribute&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  virtual Status Size(std::uint64_t* size) = 0;
  // Reads at most out.size() bytes at offset into out; *got is how many.
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* got) = 0;
  // Writes at most data.size() bytes of data at offset; *put is how many.
  virtual Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                         std::size_t* put) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  virtual Status Sync() = 0;
  // Gives the file this owner and group (fchown); a layer without owners accepts any.
  virtual Status ChangeOwner(unsigned uid, unsigned gid) {
    (void)uid;
    (void)gid;
    return Status::Ok();
  }
  // What the open file is (fstat): its kind, permission bits, owner, device and inode. The
  // safe replace needs it; a layer that cannot tell fails with ENOSYS.
  virtual Status Info(FileInfo* info);
  // Gives the file these permission bits, setuid, setgid and sticky included (fchmod); a layer
  // without permission bits accepts any.
  virtual Status ChangeMode(unsigned mode) {
    (void)mode;
    return Status::Ok();
  }
  // The file's extended attributes, every one this process may read; none where the file
  // system keeps none (ENOTSUP is no error here).
  virtual Status ReadAttributes(std::vector<FileAttribute>* attributes) {
    attributes->clear();
    return Status::Ok();
  }
  // Makes attributes the file's whole set of extended attributes: each is set, any other the
  // file has is removed. A file system that keeps none fails with ENOTSUP unless the set is
  // empty.
  virtual Status WriteAttributes(const std::vector<FileAttribute>& attributes) {
    return attributes.empty() ? Status::Ok() : Status::FromErrno(ENOTSUP);
  }
  // Takes an exclusive lock on the whole file, held until Close, against every other open
  // file that asks for one (advisory: reads and writes are not stopped). wait false: a lock
  // held elsewhere fails at once with the layer's number for kLockHeld (EWOULDBLOCK on POSIX);
  // wait true: waits for it. ENOSYS where the layer has
  // no locks.
  virtual Status Lock(bool wait) {
    (void)wait;
    return Status::FromErrno(ENOSYS);
  }
  // Releases the file; must be called once, and the File is unusable afterwards.
  virtual Status Close() = 0;

  // --- A lock wait with a bound (the install's wait, which says now and then what it waits
  // for). Takes the lock as Lock does, waiting at most milliseconds: still held elsewhere by
  // then fails with the layer's number for kLockHeld. By default, a wait without a bound.
  virtual Status LockWithin(int milliseconds) {
    (void)milliseconds;
    return Lock(true);
  }
  // Shared locks, for readers against a writer's Lock (advisory as Lock is: they stop only
  // another lock, never a read or a write). LockShared takes a shared lock on the whole file,
  // held until Unlock or Close: any number of open files may hold one at once, none while
  // another open file holds Lock's exclusive one. wait false: an exclusive lock held elsewhere
  // fails at once with the layer's number for kLockHeld; wait true: waits for it. Unlock
  // releases whichever lock this open file holds (none: nothing). ENOSYS where the layer has
  // no locks. On Windows both kinds lock the byte Lock locks, far past any end, so that no
  // other program's read or write of the file is ever stopped.
  virtual Status LockShared(bool wait) {
    (void)wait;
    return Status::FromErrno(ENOSYS);
  }
  virtual Status Unlock() { return Status::FromErrno(ENOSYS); }
};

// The few conditions portable code tells file errors apart by.
enum class FileCondition {
  kNoEntry,        // the name is not there (on Windows also: a folder on its way is missing)
  kNotAFolder,     // a name on the way to it is no folder
  kNotALink,       // ReadLink of a name that is no symbolic link
  kIsAFolder,      // a folder where a file was wanted
  kNoRoom,         // the disk or the user's quota is full
  kFolderRefuses,  // the folder takes no new name or rename, though its files may be writable
  kNameTooLong,
  kOwnerRefused,   // the process may not give a file that owner
  kTooManyLinks,   // a chain of symbolic links too long to follow
  kExists,         // CreateNew of a name that is taken
  kLockHeld,       // Lock(false) of a file another open file holds locked
  kReadOnly,       // the file may not be written (no write bit; on Windows the read-only
                   // attribute)
  kTooLarge,       // a write past the process's file-size limit
  kCannotCarry,    // the file system takes no such owner, attribute or bit (refused, unknown,
                   // too large)
  kBrokenPipe,     // a write into a pipe whose reading end is closed
};

struct FileInfo {
  bool is_regular = false;
  bool is_directory = false;
  bool is_link = false;  // only from LinkStat
  unsigned mode = 0;     // permission bits, setuid, setgid and sticky included
  std::uint64_t size = 0;
  unsigned uid = 0;  // owner and group
  unsigned gid = 0;
  unsigned links = 1;  // names the file has (hard links)
  std::uint64_t device = 0;  // with inode, which file this is: the same pair, the same file
  std::uint64_t inode = 0;
  // When the contents last changed, in nanoseconds on the layer's own clock (only the order
  // of two times counts); 0 where the layer does not tell.
  std::int64_t modified_ns = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading and writing; never creates or truncates it. A file with
  // no write bit at all is refused with EACCES whatever the process's privileges: read-only
  // means read-only for root as well.
  virtual Status OpenExisting(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Opens an existing file for reading only; writing to it fails with EBADF.
  virtual Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Creates a new file next to prefix, named prefix + "." + six ASCII letters and digits, unique,
  // with the given mode; *path receives its name (the clean-up of abandoned temporaries takes
  // only names of exactly that form: base/file_lock.h).
  virtual Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                                 std::unique_ptr<File>* file) = 0;
  // Creates path as a new empty file with mode, open for reading and writing; any entry of that
  // name (a symbolic link too, dangling or not) is EEXIST and is left alone.
  virtual Status CreateNew(const std::string& path, unsigned mode,
                           std::unique_ptr<File>* file) = 0;
  // The names in the folder path, "." and ".." left out, in no particular order.
  virtual Status ListFolder(const std::string& path, std::vector<std::string>* names) = 0;
  // Information on path, following symbolic links.
  virtual Status Stat(const std::string& path, FileInfo* info) = 0;
  // Information on path itself: a symbolic link there is described (is_link), not followed.
  // A layer without links describes the file.
  virtual Status LinkStat(const std::string& path, FileInfo* info) { return Stat(path, info); }
  // The target of a symbolic link; EINVAL when path is no link.
  virtual Status ReadLink(const std::string& path, std::string* target) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Makes a rename inside the folder durable.
  virtual Status SyncFolder(const std::string& path) = 0;
  // The permission bits a newly created file gets (0666 less the process's umask).
  virtual unsigned NewFileMode() { return 0644; }
  // Whether two names in one folder that differ only in ASCII case name the same entry (as on
  // Windows); otherwise names are compared byte for byte.
  virtual bool NamesIgnoreAsciiCase() const { return false; }
  // Whether Rename may replace a file this process holds open (POSIX: yes; Windows refuses to
  // replace an open file, so its handles are closed first).
  virtual bool RenamesOverOpenFiles() const { return true; }

  // Whether error, a number this layer returned, means condition; and the file error (without
  // context) this layer reports condition with. By default the numbers are the C library's
  // errno values, as the POSIX layer and the in-memory one use them.
  virtual bool Means(int error, FileCondition condition) const;
  virtual Status ErrorOf(FileCondition condition) const;

  // --- The rename that never replaces (the kept edits take their final name with it). ---
  // Gives the file at from the name to only while to is free: a name taken by anything (a
  // file, a link, dangling or not, a folder) is the layer's kExists error, and both names stay
  // as they were. The real layers do it as RenameNoReplaceNow says; ENOSYS where a layer has
  // no such rename.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) {
    (void)from;
    (void)to;
    return Status::FromErrno(ENOSYS);
  }
};

// The real file system's RenameNoReplace on NUL-ended names: 0, or the layer's number for the
// failure (FileSystem::Means tells what it means). On POSIX async-signal-safe, nothing
// allocated (a signal handler names the kept edits with it): renameat2 with RENAME_NOREPLACE;
// where the file system lacks that, a hard link to the new name then the old name's removal
// (both names lead to the file in between); where it has neither (FAT, some network file
// systems), the new name is looked up and the file renamed only when it is free, so that a
// name another program makes in that instant would be replaced. On Windows MoveFileExW
// without MOVEFILE_REPLACE_EXISTING, which every file system there does.
int RenameNoReplaceNow(const char* from, const char* to);

// The process's real file system.
FileSystem& RealFileSystem();

// A name of the real file system made ready in normal context to be removed later where
// nothing may allocate or lock: in a signal handler, in a way out. Its room is fixed; each
// system keeps the name as its removal call takes it (the bytes on POSIX, UTF-16 on Windows).
class RemovableName {
 public:
  static constexpr std::size_t kMostBytes = 4095;  // of the name in UTF-8

  // Keeps name; false, and nothing kept, when it is longer than kMostBytes or is no name the
  // system can take. Not async-signal-safe; Forget before changing a name a handler may use.
  bool Prepare(const std::string& name);
  void Forget() { length_ = 0; }
  bool prepared() const { return length_ != 0; }

  // Removes the prepared name followed by tail, which must be ASCII (a number's ".N"), from
  // the real file system: async-signal-safe, nothing allocated. 0 when removed; otherwise
  // the real layer's number for the failure (FileSystem::Means tells what it means), also
  // for a name not prepared or too long with its tail.
  int Remove(const char* tail = "") const;

 private:
  static constexpr std::size_t kUnits = kMostBytes + 8;
  // POSIX: the bytes, NUL-ended; Windows: UTF-16 code units, NUL-ended.
  alignas(char16_t) unsigned char storage_[kUnits * sizeof(char16_t)] = {};
  std::size_t length_ = 0;  // in the system's units, the NUL left out; 0 when none
};

// The folder part of path: "." for a bare name, "/" for a name in the root. On Windows '\'
// separates too, and a drive's root stays whole ("C:\" for "C:\camp.chl", "C:" for "C:camp.chl").
std::string FolderOf(const std::string& path);

// folder joined with name, as FolderOf splits them ("." and "/" give "name", "/name").
std::string JoinPath(const std::string& folder, const std::string& name);

// The one rule for short transfers. ReadFully fills out from offset, going on after every
// partial read; a read that delivers nothing before the end is kErrorShortRead ("the file ended
// early"). WriteFully writes all of data from offset by WriteWhole (base/whole_transfer.h); a
// write that moves nothing without an error is kErrorShortWrite ("the write stopped short").
// Any other failure carries the system's errno. *written (when given) is the number of bytes
// written, also on failure.
Status ReadFully(File& file, std::uint64_t offset, std::span<std::uint8_t> out);
Status WriteFully(File& file, std::uint64_t offset, std::span<const std::uint8_t> data,
                  std::size_t* written = nullptr);

enum class OpenMode { kReadWrite, kReadOnly };

// Opens an existing file (for reading and writing unless mode says otherwise), telling "not
// found" apart from every other failure. Not found (kNotFound, "'path' not found") only when
// the file is absent from a folder that exists; any other failure (a missing folder on
// the way, an empty name, a folder, a file without the permission) is the file error
// kErrorNotOpen: "cannot open 'path' for reading[ and writing]: REASON (error 103)".
Status OpenExistingFile(FileSystem& fs, const std::string& path, OpenMode mode,
                        std::unique_ptr<File>* file);

// A symbolic link passed along a chain: its name and the target it held.
struct LinkOnTheWay {
  std::string name;
  std::string target;
  bool operator==(const LinkOnTheWay&) const = default;
};

// What a walk along a chain of symbolic links finds at one name.
enum class NameHolds {
  kNothing,  // no entry: a dangling link's target, a new name
  kNoLink,   // a file, a folder, anything but a symbolic link
  kLink,     // a symbolic link; its target is then set
};

// The look-up a walk makes at one name: what the name holds and, at a link, the target it holds.
// A failure ends the walk with that status.
using LookAtName =
    std::function<Status(const std::string& name, NameHolds* holds, std::string* target)>;

// The one walk along a chain of symbolic links: from path, asks look at each name; at a link
// it goes on at the link's target (relative to the link's folder unless it starts with '/'),
// appending the link to *links when links is given, until a name holds no link: *end is that
// name. More than kMaxLinks links is kTooManyLinks (ELOOP, as the system has it), an empty
// target kNoEntry; both are the layer's errors without context, as look's failures are.
inline constexpr int kMaxLinks = 40;
Status WalkLinks(FileSystem& fs, const std::string& path, const LookAtName& look,
                 std::string* end, std::vector<LinkOnTheWay>* links = nullptr);

// Follows the chain of symbolic links at path (WalkLinks, reading each name as a link:
// ReadLink) to the name it ends at, which may not exist (a dangling link, or no link and no
// file). More than kMaxLinks links is ELOOP; a failing look-up carries its errno.
Status FollowLinks(FileSystem& fs, const std::string& path, std::string* target);

}  // namespace quib

#endif  // QUIB_BASE_FILE_SYSTEM_H_
