// The file layer both programs go through: a small interface over the few operations they need,
// the real one on POSIX calls, and (memory_file_system.h) an in-memory double for tests.
#ifndef QUIB_CHALLENGE_FILE_SYSTEM_H_
#define QUIB_CHALLENGE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "challenge/status.h"

namespace quib {

// Every Status from this layer carries the system's errno as code and strerror as message
// (ENOENT for a missing file), so callers can tell the cases apart and add their own context.
class File {
 public:
  virtual ~File() = default;
  virtual Status Size(std::uint64_t* size) = 0;
  // Reads up to out.size() bytes at offset; *got < out.size() only at the end of the file.
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* got) = 0;
  // Writes data at offset; *put < data.size() only when the system stopped short without error.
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
  // Releases the file; must be called once, and the File is unusable afterwards.
  virtual Status Close() = 0;
};

struct FileInfo {
  bool is_regular = false;
  bool is_directory = false;
  unsigned mode = 0;  // permission bits
  std::uint64_t size = 0;
  unsigned uid = 0;  // owner and group
  unsigned gid = 0;
  unsigned links = 1;  // names the file has (hard links)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading and writing; never creates or truncates it.
  virtual Status OpenExisting(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Opens an existing file for reading only; writing to it fails with EBADF.
  virtual Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Creates a new file next to prefix, named prefix + a unique suffix, with the given mode;
  // *path receives its name.
  virtual Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                                 std::unique_ptr<File>* file) = 0;
  // Information on path, following symbolic links.
  virtual Status Stat(const std::string& path, FileInfo* info) = 0;
  // The target of a symbolic link; EINVAL when path is no link.
  virtual Status ReadLink(const std::string& path, std::string* target) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Makes a rename inside the directory durable.
  virtual Status SyncDirectory(const std::string& path) = 0;
  // The permission bits a newly created file gets (0666 less the process's umask).
  virtual unsigned NewFileMode() { return 0644; }
};

// The process's real file system.
FileSystem& RealFileSystem();

// The directory part of path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

enum class OpenMode { kReadWrite, kReadOnly };

// Opens an existing file (for reading and writing unless mode says otherwise), telling "not
// found" apart from every other failure: *missing is true only when the file is absent from a
// directory that exists (a missing directory on the way is a failure like any other).
Status OpenExistingFile(FileSystem& fs, const std::string& path, std::unique_ptr<File>* file,
                        bool* missing, OpenMode mode = OpenMode::kReadWrite);

}  // namespace quib

#endif  // QUIB_CHALLENGE_FILE_SYSTEM_H_
