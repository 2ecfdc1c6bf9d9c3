// The file layer on POSIX: open(2), pread(2), pwrite(2), fsync(2), rename(2) and the rest;
// its errors are errno values, as the FileSystem defaults read them.
#include "base/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quib {

namespace {

Status FromErrno(int error) { return Status::FromErrno(error); }
Status LastError() { return FromErrno(errno); }

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastError();
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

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

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return LastError();
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return LastError();
    return Status::Ok();
  }

  Status ChangeOwner(unsigned uid, unsigned gid) override {
    if (::fchown(fd_, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) return LastError();
    return Status::Ok();
  }

  Status Close() override {
    const int fd = fd_;
    fd_ = -1;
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
    std::vector<char> name(prefix.begin(), prefix.end());
    for (char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return LastError();
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      const Status status = LastError();
      ::close(fd);
      ::unlink(name.data());
      return status;
    }
    *path = name.data();
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }

  Status Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return LastError();
    info->is_regular = S_ISREG(st.st_mode);
    info->is_directory = S_ISDIR(st.st_mode);
    info->mode = st.st_mode & 07777;
    info->size = static_cast<std::uint64_t>(st.st_size);
    info->uid = st.st_uid;
    info->gid = st.st_gid;
    info->links = static_cast<unsigned>(st.st_nlink);
    return Status::Ok();
  }

  Status ReadLink(const std::string& path, std::string* target) override {
    std::vector<char> buffer(4096);
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return LastError();
      if (static_cast<std::size_t>(n) < buffer.size()) {
        target->assign(buffer.data(), static_cast<std::size_t>(n));
        return Status::Ok();
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return LastError();
    return Status::Ok();
  }

  Status SyncDirectory(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    Status status = Status::Ok();
    if (::fsync(fd) != 0 && errno != EINVAL) status = LastError();
    ::close(fd);
    return status;
  }

  unsigned NewFileMode() override {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
  }

 private:
  // Never waits: a FIFO without a writer opens at once (and then has no bytes), a device
  // without carrier too. A directory is refused with EISDIR whatever the mode, as it is for
  // reading and writing.
  static Status Open(const std::string& path, int flags, std::unique_ptr<File>* file) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return LastError();
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
      error = errno;
    } else if (S_ISDIR(st.st_mode)) {
      error = EISDIR;
    } else if (const int status_flags = ::fcntl(fd, F_GETFL);
               status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
      error = errno;
    }
    if (error != 0) {
      ::close(fd);
      return FromErrno(error);
    }
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

}  // namespace quib
