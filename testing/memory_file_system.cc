/*
 * Keeps a whole disk in one map from path to node and answers file calls from it with POSIX errno
 * values. Each path operation appends a log line, asks the fault hook through Check, and then
 * looks at the map; an open MemoryFile does the same through its Node helper before touching data.
 * Open files find their node by key, not by pointer, so code that renames or removes a node must
 * also update those keys and the lock tables. The file system must outlive its open files, because
 * their destructors write to it.
 */
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cerrno>

namespace quib {
namespace {

Status Fail(int error) { return Status::FromErrno(error); }

void Describe(const MemoryFileSystem::Node& node, FileInfo* info) {
  info->is_regular = !node.folder && !node.special && node.link.empty();
  info->is_directory = node.folder;
  info->is_link = !node.link.empty();
  info->mode = node.mode;
  info->size = node.data.size();
  info->uid = node.uid;
  info->gid = node.gid;
  info->links = node.links;
  info->device = 1;
  info->inode = node.inode;
  info->modified_ns = node.modified_ns;
}

}  // namespace

// These names start the log lines of open files, while the path operations spell theirs out by
// hand. With no default in the switch, a compiler can warn when a new FileOp lacks a name.
const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen: return "open";
    case FileOp::kCreate: return "create";
    case FileOp::kStat: return "stat";
    case FileOp::kReadLink: return "readlink";
    case FileOp::kRename: return "rename";
    case FileOp::kRemove: return "remove";
    case FileOp::kSyncFolder: return "syncdir";
    case FileOp::kSize: return "size";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kTruncate: return "truncate";
    case FileOp::kSync: return "sync";
    case FileOp::kClose: return "close";
    case FileOp::kChangeOwner: return "chown";
    case FileOp::kLinkStat: return "lstat";
    case FileOp::kInfo: return "info";
    case FileOp::kChangeMode: return "chmod";
    case FileOp::kReadAttributes: return "xattr-read";
    case FileOp::kWriteAttributes: return "xattr-write";
    case FileOp::kCreateNew: return "create-new";
    case FileOp::kList: return "list";
    case FileOp::kLock: return "lock";
    case FileOp::kRenameNoReplace: return "rename-noreplace";
    case FileOp::kLockShared: return "lock-shared";
    case FileOp::kUnlock: return "unlock";
  }
  return "?";
}

// An open file is its node, not its name: a rename moves it along with the node, and a removal
// or a replacing rename leaves it on the node, kept unnamed (its data whole, as on POSIX). Its
// log lines, fault hook and locks name the path it was opened by until then.
class MemoryFile final : public File {
 public:
  // path is copied into path_ before it is moved into key_, which holds because path_ is declared
  // first. Registering in open_files_ lets a later rename or removal find this file and change its
  // key_.
  MemoryFile(MemoryFileSystem* fs, std::string path, bool writable)
      : fs_(fs), path_(path), key_(std::move(path)), writable_(writable) {
    fs_->open_files_.insert(this);
  }
  ~MemoryFile() override {
    ReleaseAll();
    fs_->open_files_.erase(this);
  }

  Status Size(std::uint64_t* size) override {
    MemoryFileSystem::Node* node = Node(FileOp::kSize);
    // Node returns nullptr on failure, so status_ has to be looked at before node is used; the
    // other operations keep the same order.
    if (Status s = status_; !s.ok()) return s;
    *size = node->data.size();
    return Status::Ok();
  }

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    MemoryFileSystem::Node* node = Node(FileOp::kRead, offset, out.size());
    if (!status_.ok()) return status_;
    // Reading at or past the end succeeds with *got left at 0. Otherwise the smallest of three
    // bounds wins: with 10 bytes of data, offset 8 and room for 5 in out, 2 bytes are copied
    // unless max_transfer is lower.
    if (offset < node->data.size()) {
      *got = std::min({out.size(), node->data.size() - static_cast<std::size_t>(offset),
                       fs_->max_transfer});
      std::copy_n(node->data.begin() + static_cast<std::ptrdiff_t>(offset), *got, out.begin());
    }
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::size_t* put) override {
    *put = 0;
    MemoryFileSystem::Node* node = Node(FileOp::kWrite, offset, data.size());
    if (!status_.ok()) return status_;
    if (!writable_) return Fail(EBADF);
    const std::size_t end = static_cast<std::size_t>(offset) + data.size();
    // Only bytes past the present end use up capacity, so overwriting works even on a full disk. A
    // gap between the end and offset counts as growth, since it is stored as zeros.
    const std::size_t growth = end > node->data.size() ? end - node->data.size() : 0;
    const std::size_t used = fs_->UsedBytes();
    // Compared first because capacity can be set below what is already held, and the unsigned
    // subtraction would then wrap to a huge room.
    const std::size_t room = used >= fs_->capacity ? 0 : fs_->capacity - used;
    std::size_t n = std::min(data.size(), fs_->max_transfer);
    if (growth > room) {
      // fits is how far from offset the file can reach with the room left. With 10 bytes of data,
      // room 5 and 20 bytes to write at offset 8, it is 10 + 5 - 8 = 7, so the call succeeds
      // short; the next write, at 15, finds fits 0 and gets ENOSPC.
      const std::size_t fits = node->data.size() + room > offset
                                   ? node->data.size() + room - static_cast<std::size_t>(offset)
                                   : 0;
      n = std::min(n, fits);
      if (n == 0) return Fail(ENOSPC);
    }
    if (node->data.size() < offset + n) node->data.resize(static_cast<std::size_t>(offset) + n);
    std::copy_n(data.begin(), n, node->data.begin() + static_cast<std::ptrdiff_t>(offset));
    *put = n;
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    MemoryFileSystem::Node* node = Node(FileOp::kTruncate, size, 0);
    if (!status_.ok()) return status_;
    if (!writable_) return Fail(EINVAL);
    node->data.resize(static_cast<std::size_t>(size));
    return Status::Ok();
  }

  Status Sync() override {
    Node(FileOp::kSync);
    return status_;
  }

  Status ChangeOwner(unsigned uid, unsigned gid) override {
    MemoryFileSystem::Node* node = Node(FileOp::kChangeOwner);
    if (!status_.ok()) return status_;
    node->uid = uid;
    node->gid = gid;
    return Status::Ok();
  }

  Status Info(FileInfo* info) override {
    const MemoryFileSystem::Node* node = Node(FileOp::kInfo);
    if (!status_.ok()) return status_;
    Describe(*node, info);
    return Status::Ok();
  }

  Status ChangeMode(unsigned mode) override {
    MemoryFileSystem::Node* node = Node(FileOp::kChangeMode);
    if (!status_.ok()) return status_;
    node->mode = mode;
    return Status::Ok();
  }

  Status ReadAttributes(std::vector<FileAttribute>* attributes) override {
    const MemoryFileSystem::Node* node = Node(FileOp::kReadAttributes);
    if (!status_.ok()) return status_;
    *attributes = node->attributes;
    return Status::Ok();
  }

  Status WriteAttributes(const std::vector<FileAttribute>& attributes) override {
    MemoryFileSystem::Node* node = Node(FileOp::kWriteAttributes);
    if (!status_.ok()) return status_;
    node->attributes = attributes;
    return Status::Ok();
  }

  Status Lock(bool wait) override {
    Node(FileOp::kLock);
    if (!status_.ok()) return status_;
    // Looked up after Node, which may change key_. A lock this file already holds is no obstacle,
    // so locking twice succeeds.
    const auto it = fs_->locked_.find(key_);
    if (it != fs_->locked_.end() && it->second != this) return Fail(wait ? EDEADLK : EWOULDBLOCK);
    if (SharedElsewhere()) return Fail(wait ? EDEADLK : EWOULDBLOCK);
    // Drops the shared lock only once nothing can refuse, so a failed conversion keeps it.
    ReleaseShared();
    fs_->locked_[key_] = this;
    return Status::Ok();
  }

  // --- The bounded lock wait: as Lock with wait (one thread cannot wait: a lock held
  // elsewhere is EDEADLK, where a real layer gives up at the bound, so that a caller that
  // waits again and again ends); logged and hooked as "lock".
  Status LockWithin(int milliseconds) override {
    (void)milliseconds;
    return Lock(true);
  }

  // Shared locks and release: a shared holder is listed once per path; taking one kind drops
  // the other this file holds, as flock(2) converts.
  Status LockShared(bool wait) override {
    Node(FileOp::kLockShared);
    if (!status_.ok()) return status_;
    const auto it = fs_->locked_.find(key_);
    if (it != fs_->locked_.end() && it->second != this) return Fail(wait ? EDEADLK : EWOULDBLOCK);
    if (it != fs_->locked_.end()) fs_->locked_.erase(it);
    std::vector<const File*>& holders = fs_->shared_locked_[key_];
    if (std::find(holders.begin(), holders.end(), this) == holders.end()) holders.push_back(this);
    return Status::Ok();
  }

  Status Unlock() override {
    Node(FileOp::kUnlock);
    if (!status_.ok()) return status_;
    ReleaseAll();
    return Status::Ok();
  }

  Status Close() override {
    // Node must run before closed_ is set, or the first Close would itself get EBADF, as a second
    // one does. An injected error is returned, but the file is closed and its locks are freed all
    // the same.
    Node(FileOp::kClose);
    closed_ = true;
    ReleaseAll();
    return status_;
  }

 private:
  // Searches by owner instead of by key_, so a lock recorded under an earlier key is found as
  // well.
  void ReleaseAll() {
    for (auto it = fs_->locked_.begin(); it != fs_->locked_.end();) {
      it = it->second == this ? fs_->locked_.erase(it) : std::next(it);
    }
    ReleaseShared();
  }
  void ReleaseShared() {
    for (auto it = fs_->shared_locked_.begin(); it != fs_->shared_locked_.end();) {
      std::erase(it->second, this);
      it = it->second.empty() ? fs_->shared_locked_.erase(it) : std::next(it);
    }
  }
  // Whether another open file holds a shared lock on this file's path.
  bool SharedElsewhere() const {
    const auto it = fs_->shared_locked_.find(key_);
    if (it == fs_->shared_locked_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [this](const File* f) { return f != this; });
  }

  // Logs and checks one operation; status_ holds its outcome.
  MemoryFileSystem::Node* Node(FileOp op, std::uint64_t a = 0, std::size_t b = 0) {
    // Logged before the checks, so failed calls appear too. A read or write line carries the
    // offset and the length asked for, not the length moved.
    std::string line = std::string(FileOpName(op)) + " " + path_;
    if (op == FileOp::kRead || op == FileOp::kWrite || op == FileOp::kTruncate) {
      line += " " + std::to_string(a);
      if (op != FileOp::kTruncate) line += " " + std::to_string(b);
    }
    fs_->log.push_back(line);
    status_ = closed_ ? Fail(EBADF) : fs_->Check(op, path_);
    if (!status_.ok()) return nullptr;
    auto it = fs_->nodes_.find(key_);
    if (it == fs_->nodes_.end()) {  // a node taken away past the layer: an empty file
      // The prefix hides the new node from Paths, and through it from ListFolder. key_ follows, so
      // later calls find the same node and what they write lasts.
      it = fs_->nodes_.emplace("\x01" + key_, MemoryFileSystem::Node{}).first;
      key_ = it->first;
    }
    return &it->second;
  }

  friend class MemoryFileSystem;
  MemoryFileSystem* fs_;
  std::string path_;  // the name it was opened by
  std::string key_;   // its node's key in nodes_
  bool writable_;
  Status status_;
  bool closed_ = false;
};

MemoryFileSystem::Node MemoryFileSystem::NewNode(std::vector<std::uint8_t> data, unsigned mode) {
  Node node;
  node.data = std::move(data);
  node.mode = mode;
  node.inode = next_inode_++;
  return node;
}

// Neither logs, asks the fault hook nor looks for the folder. A file added without its folder can
// be opened, but Rename refuses it with EACCES, because FolderWritable finds no node for that
// folder.
void MemoryFileSystem::AddFile(const std::string& path, std::vector<std::uint8_t> data,
                               unsigned mode) {
  nodes_[path] = NewNode(std::move(data), mode);
}

void MemoryFileSystem::AddFolder(const std::string& path, unsigned mode) {
  Node node = NewNode({}, mode);
  node.folder = true;
  nodes_[path] = std::move(node);
}

// The target is not checked, so dangling links and loops can be built. It must not be empty: an
// empty link marks a node as no link at all.
void MemoryFileSystem::AddLink(const std::string& path, const std::string& target) {
  Node node = NewNode({}, 0777);
  node.link = target;
  nodes_[path] = std::move(node);
}

MemoryFileSystem::Node& MemoryFileSystem::At(const std::string& path) { return nodes_.at(path); }

bool MemoryFileSystem::Exists(const std::string& path) const { return nodes_.contains(path); }

const MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) const {
  const auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::vector<std::uint8_t> MemoryFileSystem::Contents(const std::string& path) const {
  const Node* node = Find(path);
  return node ? node->data : std::vector<std::uint8_t>{};
}

std::vector<std::string> MemoryFileSystem::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) {
    if (path.empty() || path[0] != '\x01') paths.push_back(path);
  }
  return paths;
}

Status MemoryFileSystem::Check(FileOp op, const std::string& path) {
  if (fault) {
    if (const int error = fault(op, path); error != 0) return Fail(error);
  }
  return Status::Ok();
}

// Follows a link only at the end of the path: the whole path is one key, so a link in the place of
// a folder is not looked through. *resolved is set only on success.
MemoryFileSystem::Node* MemoryFileSystem::Resolve(const std::string& path, std::string* resolved,
                                                  int* error) {
  std::string current = path;
  // Bounds the walk so that links in a circle end in ELOOP. 40 lookups allow a chain of 39 links
  // and the file behind them.
  for (int depth = 0; depth < 40; ++depth) {
    const auto it = nodes_.find(current);
    if (it == nodes_.end()) {
      *error = NoFolderError(FolderOf(current));
      return nullptr;
    }
    if (it->second.link.empty()) {
      *resolved = current;
      return &it->second;
    }
    // A relative target counts from the link's own folder: d/l pointing to x leads to d/x. In "."
    // the target is taken as it is, because keys there have no "./" in front.
    const std::string& target = it->second.link;
    current = (target[0] == '/' || FolderOf(current) == ".")
                  ? target
                  : FolderOf(current) + "/" + target;
  }
  *error = ELOOP;
  return nullptr;
}

bool MemoryFileSystem::FolderExists(const std::string& path) const {
  if (path == "." || path == "/") return true;
  const Node* node = Find(path);
  return node && node->folder;
}

int MemoryFileSystem::NoFolderError(const std::string& folder) const {
  // Climbs to the nearest entry that exists. For a/b/c with a an ordinary file, a/b/c and a/b are
  // missing and a gives ENOTDIR; were a a folder or a link, the answer would be ENOENT.
  for (std::string at = folder; at != "." && at != "/"; at = FolderOf(at)) {
    if (const Node* node = Find(at)) return node->folder || !node->link.empty() ? ENOENT : ENOTDIR;
  }
  return ENOENT;
}

void MemoryFileSystem::MoveOpenFiles(const std::string& from, const std::string& to) {
  for (MemoryFile* file : open_files_) {
    if (file->key_ == from) file->key_ = to;
  }
  // Locks are kept by name, so they must move too, or the file would seem unlocked under its new
  // name. from and to must differ: with equal names the erase would drop the lock just stored.
  if (const auto it = locked_.find(from); it != locked_.end()) {
    locked_[to] = it->second;
    locked_.erase(from);
  }
  if (const auto it = shared_locked_.find(from); it != shared_locked_.end()) {
    shared_locked_[to] = std::move(it->second);
    shared_locked_.erase(from);
  }
}

void MemoryFileSystem::KeepForOpenFiles(const std::string& path) {
  const bool open = std::any_of(open_files_.begin(), open_files_.end(),
                                [&path](const MemoryFile* file) { return file->key_ == path; });
  if (!open || !nodes_.contains(path)) return;
  const std::string unnamed = "\x01" + std::to_string(++unnamed_counter_);
  // Leaves an emptied entry at path, which the caller erases or overwrites. The locks go along
  // with the node, so a new file at path starts unlocked.
  nodes_[unnamed] = std::move(nodes_.at(path));
  MoveOpenFiles(path, unnamed);
}

bool MemoryFileSystem::FolderWritable(const std::string& path) const {
  if (path == "." || path == "/") return true;
  const Node* node = Find(path);
  return node && (!enforce_permissions || (node->mode & 0200));
}

std::size_t MemoryFileSystem::UsedBytes() const {
  std::size_t used = 0;
  for (const auto& [path, node] : nodes_) used += node.data.size();
  return used;
}

Status MemoryFileSystem::OpenExisting(const std::string& path, std::unique_ptr<File>* file) {
  return Open(path, true, file);
}

Status MemoryFileSystem::OpenForReading(const std::string& path, std::unique_ptr<File>* file) {
  return Open(path, false, file);
}

Status MemoryFileSystem::Open(const std::string& path, bool writable,
                              std::unique_ptr<File>* file) {
  log.push_back(std::string(writable ? "open " : "open-read ") + path);
  if (Status s = Check(FileOp::kOpen, path); !s.ok()) return s;
  // The open file gets the resolved name, so when opened through a link its log lines and faults
  // show the target's path, while the line logged above shows the link's.
  std::string resolved;
  int error = 0;
  Node* node = Resolve(path, &resolved, &error);
  if (!node) return Fail(error);
  if (node->folder) return Fail(EISDIR);
  // Opening for writing also needs the read bit, so mode 0200 is refused when enforce_permissions
  // is on. With it off, the later test still refuses 0444 for writing.
  const unsigned needed = writable ? 0600 : 0400;
  if (enforce_permissions && (node->mode & needed) != needed) return Fail(EACCES);
  if (writable && (node->mode & 0222) == 0) return Fail(EACCES);
  *file = std::make_unique<MemoryFile>(this, resolved, writable);
  return Status::Ok();
}

Status MemoryFileSystem::CreateTemporary(const std::string& prefix, unsigned mode,
                                         std::string* path, std::unique_ptr<File>* file) {
  // Six letters and digits, as every layer names its temporaries: "tmp001", "tmp002", ...
  const std::string number = std::to_string(++temporary_counter_ % 1000);
  // Pads to three digits: the 7th call with prefix camp.chl gives camp.chl.tmp007. The count wraps
  // after 999 to 000, so number never exceeds three characters and the subtraction cannot go below
  // zero.
  const std::string name = prefix + ".tmp" + std::string(3 - number.size(), '0') + number;
  log.push_back("create " + name);
  if (Status s = Check(FileOp::kCreate, name); !s.ok()) return s;
  const std::string folder = FolderOf(name);
  if (!FolderExists(folder)) return Fail(NoFolderError(folder));
  if (!FolderWritable(folder)) return Fail(EACCES);
  if (nodes_.contains(name)) return Fail(EEXIST);
  nodes_[name] = NewNode({}, mode);
  *path = name;
  *file = std::make_unique<MemoryFile>(this, name, true);
  return Status::Ok();
}

Status MemoryFileSystem::Stat(const std::string& path, FileInfo* info) {
  log.push_back("stat " + path);
  if (Status s = Check(FileOp::kStat, path); !s.ok()) return s;
  if (path == "." || path == "/") {
    *info = FileInfo{};
    info->is_directory = true;
    info->mode = 0755;
    return Status::Ok();
  }
  std::string resolved;
  int error = 0;
  const Node* node = Resolve(path, &resolved, &error);
  if (!node) return Fail(error);
  Describe(*node, info);
  return Status::Ok();
}

Status MemoryFileSystem::LinkStat(const std::string& path, FileInfo* info) {
  log.push_back("lstat " + path);
  if (Status s = Check(FileOp::kLinkStat, path); !s.ok()) return s;
  // Goes through Stat, so one call on "." logs two lines and asks the fault hook twice, as
  // kLinkStat and then as kStat.
  if (path == "." || path == "/") return Stat(path, info);
  const Node* node = Find(path);
  if (!node) return Fail(ENOENT);
  Describe(*node, info);
  return Status::Ok();
}

Status MemoryFileSystem::ReadLink(const std::string& path, std::string* target) {
  log.push_back("readlink " + path);
  if (Status s = Check(FileOp::kReadLink, path); !s.ok()) return s;
  const Node* node = Find(path);
  if (!node) return Fail(ENOENT);
  if (node->link.empty()) return Fail(EINVAL);
  *target = node->link;
  return Status::Ok();
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  log.push_back("rename " + from + " " + to);
  if (Status s = Check(FileOp::kRename, from); !s.ok()) return s;
  const auto it = nodes_.find(from);
  if (it == nodes_.end()) return Fail(NoFolderError(FolderOf(from)));
  if (!FolderExists(FolderOf(to))) return Fail(NoFolderError(FolderOf(to)));
  if (!FolderWritable(FolderOf(from)) || !FolderWritable(FolderOf(to))) {
    return Fail(EACCES);
  }
  // Keeps MoveOpenFiles from being called with equal names, which would lose the file's locks.
  if (from == to) return Status::Ok();
  Node node = std::move(it->second);
  nodes_.erase(it);
  // Files open on the old node at to must get their unnamed key before the new node lands there,
  // or they would share it with the files that MoveOpenFiles brings over from from.
  KeepForOpenFiles(to);
  nodes_[to] = std::move(node);
  MoveOpenFiles(from, to);
  return Status::Ok();
}

Status MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  log.push_back("rename-noreplace " + from + " " + to);
  if (Status s = Check(FileOp::kRenameNoReplace, from); !s.ok()) return s;
  if (!nodes_.contains(from)) return Fail(NoFolderError(FolderOf(from)));
  if (!FolderExists(FolderOf(to))) return Fail(NoFolderError(FolderOf(to)));
  // Tested before the permissions, so an occupied name gives EEXIST even in a read-only folder,
  // and so do equal names. With to free, there is no node to keep for open files.
  if (nodes_.contains(to)) return Fail(EEXIST);
  if (!FolderWritable(FolderOf(from)) || !FolderWritable(FolderOf(to))) {
    return Fail(EACCES);
  }
  Node node = std::move(nodes_.at(from));
  nodes_.erase(from);
  nodes_[to] = std::move(node);
  MoveOpenFiles(from, to);
  return Status::Ok();
}

Status MemoryFileSystem::Remove(const std::string& path) {
  log.push_back("remove " + path);
  if (Status s = Check(FileOp::kRemove, path); !s.ok()) return s;
  const Node* node = Find(path);
  if (node == nullptr) return Fail(NoFolderError(FolderOf(path)));
  if (node->folder) return Fail(EISDIR);  // as Linux's unlink has it
  // Must come before the erase, which would take the data from under files still open. A link is
  // removed itself, not its target.
  KeepForOpenFiles(path);
  nodes_.erase(path);
  return Status::Ok();
}

Status MemoryFileSystem::SyncFolder(const std::string& path) {
  log.push_back("syncdir " + path);
  if (Status s = Check(FileOp::kSyncFolder, path); !s.ok()) return s;
  if (!FolderExists(path)) return Fail(ENOENT);
  return Status::Ok();
}

Status MemoryFileSystem::CreateNew(const std::string& path, unsigned mode,
                                   std::unique_ptr<File>* file) {
  log.push_back("create-new " + path);
  if (Status s = Check(FileOp::kCreateNew, path); !s.ok()) return s;
  const std::string folder = FolderOf(path);
  if (!FolderExists(folder)) return Fail(NoFolderError(folder));
  if (nodes_.contains(path)) return Fail(EEXIST);
  if (!FolderWritable(folder)) return Fail(EACCES);
  nodes_[path] = NewNode({}, mode);
  *file = std::make_unique<MemoryFile>(this, path, true);
  return Status::Ok();
}

Status MemoryFileSystem::ListFolder(const std::string& path, std::vector<std::string>* names) {
  log.push_back("list " + path);
  if (Status s = Check(FileOp::kList, path); !s.ok()) return s;
  if (!FolderExists(path)) return Fail(NoFolderError(path));
  names->clear();
  for (const std::string& entry : Paths()) {
    if (entry != path && FolderOf(entry) == path) {
      // Cuts the folder and its slash: "/d/a" in "/d" loses 3 characters and "/a" in "/" just 1,
      // while entries of "." have no prefix to lose.
      names->push_back(path == "." ? entry : entry.substr(path.size() + (path == "/" ? 0 : 1)));
    }
  }
  return Status::Ok();
}

std::function<int(FileOp, const std::string&)> Inject(Fault fault) {
  // Held through a shared pointer because copying a std::function copies what it holds; copies of
  // the returned hook then count together.
  auto seen = std::make_shared<int>(0);
  return [fault, seen](FileOp op, const std::string& path) {
    if (op != fault.op || !fault.which(path)) return 0;
    const int n = ++*seen;
    // Only matching calls advance n. With nth 2 and count 3, matches 2, 3 and 4 fail and the 5th
    // goes through. nth + count must fit in an int.
    return n >= fault.nth && n < fault.nth + fault.count ? fault.error : 0;
  };
}

}  // namespace quib
