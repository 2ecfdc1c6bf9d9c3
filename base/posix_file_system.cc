// The file layer on POSIX: open(2), pread(2), pwrite(2), fsync(2), rename(2), whole-file locks
// as flock(2) takes them and a rename that never replaces; its errors are errno values, as the
// FileSystem defaults read them.
#include "base/file_system.h"

#include "base/extended_attributes.h"
#include "base/file_status.h"
#include "base/folder_separator.h"
#include "base/whole_file_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>  // RENAME_NOREPLACE
#include <cstring>
#include <ctime>
#include <vector>

namespace quib {

// Outside the unnamed namespace because StandardOutputInfo in posix_process.cc fills its FileInfo
// through it too.
void DescribeStatus(const struct stat& st, FileInfo* info) {
  info->is_regular = S_ISREG(st.st_mode);
  info->is_directory = S_ISDIR(st.st_mode);
  info->is_link = S_ISLNK(st.st_mode);
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
  info->mode = st.st_mode & 07777;
  info->size = static_cast<std::uint64_t>(st.st_size);
  info->uid = st.st_uid;
  info->gid = st.st_gid;
  info->links = static_cast<unsigned>(st.st_nlink);
  info->device = static_cast<std::uint64_t>(st.st_dev);
  info->inode = static_cast<std::uint64_t>(st.st_ino);
  // The seconds are widened before the multiplication, which a 32-bit time_t would overflow: 2 s
  // and 5 ns give 2000000005.
  info->modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL +
                      st.st_mtim.tv_nsec;
}

namespace {

Status FromErrno(int error) { return Status::FromErrno(error); }
// Reads errno, so it has to run before any cleanup call that may change it.
Status LastError() { return FromErrno(errno); }

// Owns its descriptor; fd_ is -1 once Close has run, which keeps the destructor from closing it
// again.
class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) {
      // Done while the number is still this file's: once closed, the system may give it to the
      // next open.
      ForgetWholeFileLocks(fd_);
      ::close(fd_);
    }
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastError();
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

  // One read, which may bring fewer bytes than asked for; Ok with *got at 0 means the end of the
  // file when out is not empty.
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    ssize_t n;
    do {
      n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return LastError();
    *got = static_cast<std::size_t>(n);
    return Status::Ok();
  }

  // May write only part of data and still return Ok: the caller goes on from offset + *put.
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::size_t* put) override {
    *put = 0;
    ssize_t n;
    do {
      n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return LastError();
    *put = static_cast<std::size_t>(n);
    return Status::Ok();
  }

  // Also lengthens: a size past the end adds zero bytes.
  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return LastError();
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return LastError();
    return Status::Ok();
  }

  Status Info(FileInfo* info) override {
    struct stat st;
    if (StatusOfOpenFile(fd_, &st) != 0) return LastError();
    DescribeStatus(st, info);
    return Status::Ok();
  }

  Status ChangeMode(unsigned mode) override {
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return LastError();
    return Status::Ok();
  }

  Status ReadAttributes(std::vector<FileAttribute>* attributes) override {
    return ReadExtendedAttributes(fd_, attributes);
  }

  Status WriteAttributes(const std::vector<FileAttribute>& attributes) override {
    return WriteExtendedAttributes(fd_, attributes);
  }

  // A change of owner can clear the set-id bits, so a mode that has them must be set after this
  // call.
  Status ChangeOwner(unsigned uid, unsigned gid) override {
    if (::fchown(fd_, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) return LastError();
    return Status::Ok();
  }

  // Without wait, a lock held elsewhere gives EWOULDBLOCK at once; with it, a wait broken by a
  // signal starts again.
  Status Lock(bool wait) override {
    int result;
    do {
      result = LockWholeFile(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    if (result != 0) return LastError();
    return Status::Ok();
  }

  // --- The bounded lock wait: the lock tried now and then until it is free or time is up.
  Status LockWithin(int milliseconds) override {
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    long pause_ns = 1000000;  // 1 ms, growing to 50 ms
    for (;;) {
      int result;
      do {
        result = LockWholeFile(fd_, LOCK_EX | LOCK_NB);
      } while (result != 0 && errno == EINTR);
      if (result == 0) return Status::Ok();
      // Only a lock held elsewhere is worth another try; other errors would not pass with time.
      if (errno != EWOULDBLOCK) return LastError();
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond part may be negative: from 1.9 s to 2.1 s is 1000 - 800 = 200 ms.
      const long long waited_ms = (now.tv_sec - start.tv_sec) * 1000LL +
                                  (now.tv_nsec - start.tv_nsec) / 1000000;
      // Tested after a try, so a limit of 0 still tries once. The last pause is not shortened, so
      // the wait can end a little past the limit.
      if (waited_ms >= milliseconds) return FromErrno(EWOULDBLOCK);
      const struct timespec pause = {0, pause_ns};
      ::nanosleep(&pause, nullptr);
      // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms: a short hold is noticed soon, a long one
      // costs few calls.
      pause_ns = std::min(pause_ns * 2, 50000000L);
    }
  }

  // Shared locks and release (as Lock).
  Status LockShared(bool wait) override {
    int result;
    do {
      result = LockWholeFile(fd_, LOCK_SH | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    if (result != 0) return LastError();
    return Status::Ok();
  }

  Status Unlock() override {
    if (LockWholeFile(fd_, LOCK_UN) != 0) return LastError();
    return Status::Ok();
  }

  Status Close() override {
    const int fd = fd_;
    // Cleared before the close, whose failure must not lead to a second one: the number may belong
    // to another file by then.
    fd_ = -1;
    ForgetWholeFileLocks(fd);
    if (::close(fd) != 0) return LastError();
    return Status::Ok();
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  Status OpenExisting(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, O_RDWR, file);
  }

  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, O_RDONLY, file);
  }

  Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                         std::unique_ptr<File>* file) override {
    // mkostemp writes the name it chose over the six X's, so it needs a writable copy ending in a
    // null.
    std::vector<char> name(prefix.begin(), prefix.end());
    for (char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    // mkostemp draws its names from the clock; where the clock moves by the millisecond (the
    // browser's), every name it draws within one is the same, and it gives up with EEXIST:
    // tried again once the clock has moved.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    for (int again = 0; fd < 0 && errno == EEXIST && again < 10; ++again) {
      const struct timespec pause = {0, 1000000};
      ::nanosleep(&pause, nullptr);
      // The last seven characters are the six X's and the null. The X's are put back because a
      // failed try may have overwritten them, and mkostemp refuses a template without them.
      std::fill(name.end() - 7, name.end() - 1, 'X');
      fd = ::mkostemp(name.data(), O_CLOEXEC);
    }
    if (fd < 0) return LastError();
    // mkostemp creates the file with mode 0600; fchmod then sets exactly mode, which the umask
    // does not reduce.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      // Taken before close and unlink, which may change errno. The file goes too, so a failure
      // leaves no stray copy.
      const Status status = LastError();
      ::close(fd);
      ::unlink(name.data());
      return status;
    }
    *path = name.data();
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }

  Status CreateNew(const std::string& path, unsigned mode,
                   std::unique_ptr<File>* file) override {
    // O_EXCL makes a taken name fail with EEXIST, even one that is a dangling link. Unlike in
    // CreateTemporary, the umask applies to mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) return LastError();
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }

  Status ListFolder(const std::string& path, std::vector<std::string>* names) override {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return LastError();
    names->clear();
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is zeroed before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names->emplace_back(name);
      errno = 0;
    }
    // Kept before closedir can change it. On an error, names holds the entries read so far.
    const int error = errno;
    ::closedir(folder);
    if (error != 0) return FromErrno(error);
    return Status::Ok();
  }

  Status Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (StatusOfName(path.c_str(), &st) != 0) return LastError();
    DescribeStatus(st, info);
    return Status::Ok();
  }

  // Describes a link itself, where Stat describes what the link leads to.
  Status LinkStat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (StatusOfLink(path.c_str(), &st) != 0) return LastError();
    DescribeStatus(st, info);
    return Status::Ok();
  }

  Status ReadLink(const std::string& path, std::string* target) override {
    std::vector<char> buffer(4096);
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return LastError();
      // readlink cuts a long target without an error, so a full buffer may hold only a part: a
      // target of 4096 bytes is read again with 8192. It adds no null, hence the length in assign.
      if (static_cast<std::size_t>(n) < buffer.size()) {
        target->assign(buffer.data(), static_cast<std::size_t>(n));
        return Status::Ok();
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  // Replaces an existing file at to in one step; RenameNoReplace is the one that refuses.
  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return LastError();
    return Status::Ok();
  }

  Status SyncFolder(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    Status status = Status::Ok();
    // EINVAL means that the file system cannot sync a folder, which counts as success; other
    // failures are kept before close can change errno.
    if (::fsync(fd) != 0 && errno != EINVAL) status = LastError();
    ::close(fd);
    return status;
  }

  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    if (const int error = RenameNoReplaceNow(from.c_str(), to.c_str()); error != 0) {
      return FromErrno(error);
    }
    return Status::Ok();
  }

  unsigned NewFileMode() override {
    // The mask can be read only by setting one, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
  }

 private:
  // Never waits: a FIFO without a writer opens at once (and then has no bytes), a device
  // without carrier too. A folder is refused with EISDIR whatever the mode, as it is for
  // reading and writing; for writing, a file without any write bit is refused with EACCES,
  // though the process's privileges would let it through.
  static Status Open(const std::string& path, int flags, std::unique_ptr<File>* file) {
    // O_NONBLOCK serves the open alone and is cleared below, so that later reads and writes wait
    // as usual.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return LastError();
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
      error = errno;
    } else if (S_ISDIR(st.st_mode)) {
      error = EISDIR;
    } else if ((flags & O_ACCMODE) != O_RDONLY && (st.st_mode & 0222) == 0) {
      error = EACCES;
    } else if (const int status_flags = ::fcntl(fd, F_GETFL);
               status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
      error = errno;
    }
    // The checks above only note their error, so the descriptor is closed in one place and close
    // cannot overwrite the reason.
    if (error != 0) {
      ::close(fd);
      return FromErrno(error);
    }
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }
};

}  // namespace

// On POSIX '\' is an ordinary character that a name may hold.
bool BackslashSeparatesFolders() { return false; }

// Forgets the earlier name first, so a refused one leaves nothing prepared. A null inside the name
// is refused because unlink would stop there and remove a different file.
bool RemovableName::Prepare(const std::string& name) {
  Forget();
  if (name.empty() || name.size() > kMostBytes || name.find('\0') != std::string::npos) {
    return false;
  }
  std::memcpy(storage_, name.data(), name.size());
  storage_[name.size()] = '\0';
  // Remove takes a length of 0 to mean that nothing is prepared.
  length_ = name.size();
  return true;
}

// Builds the full name on the stack and allocates nothing, so it can run on a way out that ends
// the process. Returns 0 or an errno value.
int RemovableName::Remove(const char* tail) const {
  if (length_ == 0) return ENOENT;
  char name[kUnits];
  std::size_t at = length_;
  std::memcpy(name, storage_, at);
  for (; *tail != '\0'; ++tail) {
    // Keeps one place for the null; a tail that does not fit is refused rather than cut, as a cut
    // name could be another file's.
    if (at + 1 >= sizeof name) return ENAMETOOLONG;
    name[at++] = *tail;
  }
  name[at] = '\0';
  return ::unlink(name) == 0 ? 0 : errno;
}

// Tries up to three ways, going on only when the system lacks the one before: a rename with a
// flag, a hard link whose old name is then removed, and a look at to followed by a plain rename.
// Returns 0 or an errno value.
int RenameNoReplaceNow(const char* from, const char* to) {
#if defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
  if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL: the file system takes no such flag; ENOSYS: the kernel has no such call.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // link fails with EEXIST when to is taken. Until the unlink, the file has both names.
  if (::link(from, to) == 0) {
    (void)::unlink(from);  // the file is at to, whatever this says
    return 0;
  }
  // The file system has no hard links (EMLINK: none beyond the one name, as in the browser's
  // in-memory file system, or no more for this file).
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS &&
      errno != EMLINK) {
    return errno;
  }
  struct stat st;
  // lstat, so that a link at to counts as taken even when its target is gone.
  if (::lstat(to, &st) == 0) return EEXIST;
  // Only ENOENT shows that the name is free.
  if (errno != ENOENT) return errno;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// The object is made on the first call and shared by all callers; it has no fields of its own.
FileSystem& RealFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

// "camp.chl" gives ".", "/camp.chl" gives "/" and "a/b/camp.chl" gives "a/b", so the result is
// never empty for a path without doubled slashes.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Puts together what FolderOf took apart: "." adds no prefix, and "/" gets no second slash.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

}  // namespace quib
