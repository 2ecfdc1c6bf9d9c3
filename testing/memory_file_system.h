// An in-memory file system for tests and fuzzing: files, folders and symbolic links held in
// a map, every operation logged, and any operation made to fail or fall short on demand.
#ifndef QUIB_TESTING_MEMORY_FILE_SYSTEM_H_
#define QUIB_TESTING_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace quib {

class MemoryFile;

enum class FileOp {
  kOpen, kCreate, kStat, kReadLink, kRename, kRemove, kSyncFolder,  // on paths
  kSize, kRead, kWrite, kTruncate, kSync, kClose, kChangeOwner,        // on open files
  kLinkStat,                                                           // on paths
  kInfo, kChangeMode, kReadAttributes, kWriteAttributes,               // on open files
  kCreateNew, kList, kLock,
  kRenameNoReplace,  // on paths: the rename that never replaces
  kLockShared, kUnlock,                                                // on open files
};
const char* FileOpName(FileOp op);

class MemoryFileSystem final : public FileSystem {
 public:
  struct Node {
    std::vector<std::uint8_t> data;
    unsigned mode = 0644;
    bool folder = false;
    std::string link;      // non-empty: a symbolic link to this path
    bool special = false;  // neither a regular file nor a folder: a device, a FIFO
    unsigned uid = 1000;   // owner and group
    unsigned gid = 1000;
    unsigned links = 1;    // names the file is said to have (only counted, never kept)
    std::uint64_t inode = 0;  // unique per node, kept by a rename; the device is always 1
    std::vector<FileAttribute> attributes;
    std::int64_t modified_ns = 0;  // as a test sets it (writes leave it), for FileInfo
  };

  // The tree. "." always exists; a path's folder is the part before its last '/'.
  void AddFile(const std::string& path, std::vector<std::uint8_t> data, unsigned mode = 0644);
  void AddFolder(const std::string& path, unsigned mode = 0755);
  void AddLink(const std::string& path, const std::string& target);
  bool Exists(const std::string& path) const;  // without following links
  const Node* Find(const std::string& path) const;
  Node& At(const std::string& path);  // an existing node, to change its owner, links, ...
  std::vector<std::uint8_t> Contents(const std::string& path) const;  // empty when missing
  std::vector<std::string> Paths() const;

  // Called before every operation with the operation and the path it is on (an open file's
  // path for file operations); a non-zero result fails the operation with that errno.
  std::function<int(FileOp, const std::string&)> fault;
  // Most bytes one ReadAt or WriteAt moves; a larger request falls short without error.
  std::size_t max_transfer = std::numeric_limits<std::size_t>::max();
  // Total bytes all files may hold; a write past it writes what fits and then fails ENOSPC.
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  // Permission checks as for an unprivileged owner: opening needs the read and write bits,
  // creating or renaming a writable folder. Off, as for root; a file with no write bit at
  // all is still refused for writing, as the real layer does.
  bool enforce_permissions = true;
  // What NamesIgnoreAsciiCase answers, as the Windows layer does when true. Only the answer:
  // the tree itself always tells names apart byte for byte.
  bool names_ignore_ascii_case = false;
  // One line per operation, e.g. "write camp.chl 0 15105".
  std::vector<std::string> log;

  Status OpenExisting(const std::string& path, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override;
  Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                         std::unique_ptr<File>* file) override;
  Status Stat(const std::string& path, FileInfo* info) override;
  Status LinkStat(const std::string& path, FileInfo* info) override;
  Status ReadLink(const std::string& path, std::string* target) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override;
  Status SyncFolder(const std::string& path) override;
  Status CreateNew(const std::string& path, unsigned mode, std::unique_ptr<File>* file) override;
  Status ListFolder(const std::string& path, std::vector<std::string>* names) override;
  bool NamesIgnoreAsciiCase() const override { return names_ignore_ascii_case; }

  // The rename that never replaces: EEXIST for any entry at to (a link too), as Rename else.
  Status RenameNoReplace(const std::string& from, const std::string& to) override;

  // The files an open file holds the lock of (File::Lock), by their names now. One thread cannot
  // wait, so a Lock with wait (or LockWithin) on a file locked by another open file fails with
  // EDEADLK.
  bool Locked(const std::string& path) const { return locked_.contains(path); }

  // How many open files hold a shared lock (File::LockShared) on path. A shared lock wanted
  // with wait where an exclusive one is held elsewhere, or an exclusive one where a shared one
  // is, fails with EDEADLK, as for Lock.
  std::size_t SharedLocks(const std::string& path) const {
    const auto it = shared_locked_.find(path);
    return it == shared_locked_.end() ? 0 : it->second.size();
  }

 private:
  friend class MemoryFile;
  Status Check(FileOp op, const std::string& path);
  Status Open(const std::string& path, bool writable, std::unique_ptr<File>* file);
  // Follows links; nullptr with *error set when the path or a link target is missing.
  Node* Resolve(const std::string& path, std::string* resolved, int* error);
  bool FolderExists(const std::string& path) const;
  // Why folder is no folder to look in: ENOTDIR where it, or a folder on its way, is a file;
  // otherwise ENOENT.
  int NoFolderError(const std::string& folder) const;
  // The open files of the node at from follow it to to (a rename), with their locks.
  void MoveOpenFiles(const std::string& from, const std::string& to);
  // The node at path is about to go (a removal, a replacing rename): the open files on it keep
  // it, unnamed.
  void KeepForOpenFiles(const std::string& path);
  bool FolderWritable(const std::string& path) const;
  std::size_t UsedBytes() const;
  Node NewNode(std::vector<std::uint8_t> data, unsigned mode);

  std::map<std::string, Node> nodes_;
  std::map<std::string, const File*> locked_;
  std::map<std::string, std::vector<const File*>> shared_locked_;  // never an empty list
  std::set<MemoryFile*> open_files_;
  int temporary_counter_ = 0;
  int unnamed_counter_ = 0;
  std::uint64_t next_inode_ = 1;
};

// A fault for MemoryFileSystem::fault that fails the n-th (from 1) and later operations op on
// paths matching which, up to count of them, with error.
struct Fault {
  FileOp op;
  int error;
  std::function<bool(const std::string&)> which = [](const std::string&) { return true; };
  int nth = 1;
  int count = 1;
};
std::function<int(FileOp, const std::string&)> Inject(Fault fault);

}  // namespace quib

#endif  // QUIB_TESTING_MEMORY_FILE_SYSTEM_H_
