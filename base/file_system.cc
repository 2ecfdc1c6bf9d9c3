/*
 * Sorts the errno numbers of a file layer into portable conditions, and builds whole transfers,
 * opening and link walking on the single-step calls of File and FileSystem. The helpers keep no
 * state of their own and reach the system only through the objects passed in, so an in-memory
 * layer serves as well as a real one. They ask Means what a failure was and take new errors from
 * ErrorOf, which lets a layer with other numbers override those two and still use the link walk
 * unchanged.
 */
#include "base/file_system.h"

#include <cerrno>

#include "base/escaped_text.h"
#include "base/whole_transfer.h"

namespace quib {

Status File::Info(FileInfo*) { return Status::FromErrno(ENOSYS); }

// One number can fit several conditions: EPERM answers true for kFolderRefuses, kOwnerRefused and
// kCannotCarry. Ask only about the condition that makes sense for the call that failed.
bool FileSystem::Means(int error, FileCondition condition) const {
  switch (condition) {
    case FileCondition::kNoEntry: return error == ENOENT;
    case FileCondition::kNotAFolder: return error == ENOTDIR;
    case FileCondition::kNotALink: return error == EINVAL;
    case FileCondition::kIsAFolder: return error == EISDIR;
    case FileCondition::kNoRoom:
#ifdef EDQUOT
      // Tested only where the platform defines it; a spent quota then counts as a full disk.
      if (error == EDQUOT) return true;
#endif
      return error == ENOSPC;
    case FileCondition::kFolderRefuses:
      return error == EACCES || error == EPERM || error == EROFS || error == EBUSY;
    case FileCondition::kNameTooLong: return error == ENAMETOOLONG;
    case FileCondition::kOwnerRefused: return error == EPERM;
    case FileCondition::kTooManyLinks: return error == ELOOP;
    case FileCondition::kExists: return error == EEXIST;
    case FileCondition::kLockHeld: return error == EWOULDBLOCK || error == EAGAIN;
    case FileCondition::kReadOnly: return error == EACCES;
    case FileCondition::kTooLarge: return error == EFBIG;
    // Asks itself about kNoRoom too, so ENOSPC is true for both conditions; a caller that treats
    // them differently must test kNoRoom first.
    case FileCondition::kCannotCarry:
      return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP ||
             error == E2BIG || error == ERANGE || Means(error, FileCondition::kNoRoom);
    case FileCondition::kBrokenPipe: return error == EPIPE;
  }
  return false;
}

// Picks one number per condition, one that Means accepts for it. The way back is not unique:
// EACCES stands for both kFolderRefuses and kReadOnly.
Status FileSystem::ErrorOf(FileCondition condition) const {
  switch (condition) {
    case FileCondition::kNoEntry: return Status::FromErrno(ENOENT);
    case FileCondition::kNotAFolder: return Status::FromErrno(ENOTDIR);
    case FileCondition::kNotALink: return Status::FromErrno(EINVAL);
    case FileCondition::kIsAFolder: return Status::FromErrno(EISDIR);
    case FileCondition::kNoRoom: return Status::FromErrno(ENOSPC);
    case FileCondition::kFolderRefuses: return Status::FromErrno(EACCES);
    case FileCondition::kNameTooLong: return Status::FromErrno(ENAMETOOLONG);
    case FileCondition::kOwnerRefused: return Status::FromErrno(EPERM);
    case FileCondition::kTooManyLinks: return Status::FromErrno(ELOOP);
    case FileCondition::kExists: return Status::FromErrno(EEXIST);
    case FileCondition::kLockHeld: return Status::FromErrno(EWOULDBLOCK);
    case FileCondition::kReadOnly: return Status::FromErrno(EACCES);
    case FileCondition::kTooLarge: return Status::FromErrno(EFBIG);
    case FileCondition::kCannotCarry: return Status::FromErrno(ENOTSUP);
    case FileCondition::kBrokenPipe: return Status::FromErrno(EPIPE);
  }
  return Status::FromErrno(EINVAL);
}

// With at most 4 bytes a read, 13 bytes from offset 2 are read at 2, 6, 10 and 14. An empty out
// succeeds without any read; after a failure the front of out may already be overwritten.
Status ReadFully(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  for (std::size_t done = 0; done < out.size();) {
    std::size_t got = 0;
    if (Status s = file.ReadAt(offset + done, out.subspan(done), &got); !s.ok()) return s;
    // Without this exit the loop would never end, as done would stop growing.
    if (got == 0) return Status::FileError(kErrorShortRead, "the file ended early");
    done += got;
  }
  return Status::Ok();
}

Status WriteFully(File& file, std::uint64_t offset, std::span<const std::uint8_t> data,
                  std::size_t* written) {
  return WriteWhole(
      data,
      [&file, offset](std::span<const std::uint8_t> rest, std::size_t done, std::size_t* put) {
        // done moves the file position along with rest: for a write at 5, once 4 bytes are down
        // the next goes to 9.
        return file.WriteAt(offset + done, rest, put);
      },
      written);
}

Status OpenExistingFile(FileSystem& fs, const std::string& path, OpenMode mode,
                        std::unique_ptr<File>* file) {
  const bool read_only = mode == OpenMode::kReadOnly;
  const Status status = read_only ? fs.OpenForReading(path, file) : fs.OpenExisting(path, file);
  if (status.ok()) return status;
  // An empty name names no file at all.
  if (fs.Means(status.error, FileCondition::kNoEntry) && !path.empty()) {
    // The same number covers a missing file and a missing folder on the way, so the folder itself
    // is looked up to decide.
    FileInfo folder;
    if (fs.Stat(FolderOf(path), &folder).ok() && folder.is_directory) {
      return Status::NotFound(QuotedName(path) + " not found");
    }
  }
  // Keeps the system's text but replaces its number, so Means can no longer classify the result.
  return Status::FileError(kErrorNotOpen, status.reason)
      .In("open", path, read_only ? " for reading" : " for reading and writing");
}

Status WalkLinks(FileSystem& fs, const std::string& path, const LookAtName& look,
                 std::string* end, std::vector<LinkOnTheWay>* links) {
  std::string current = path;
  // The bound is inclusive because the last look-up is for the end name: 40 links need 41 looks.
  for (int i = 0; i <= kMaxLinks; ++i) {
    NameHolds holds = NameHolds::kNothing;
    std::string next;
    if (Status s = look(current, &holds, &next); !s.ok()) return s;
    if (holds != NameHolds::kLink) {
      *end = current;
      return Status::Ok();
    }
    // Checked before the link is recorded, so a link with an empty target never enters links.
    if (next.empty()) return fs.ErrorOf(FileCondition::kNoEntry);
    if (links != nullptr) links->push_back({current, next});
    // A target "camp.chl" held by "sub/link" leads to "sub/camp.chl".
    current = next[0] == '/' ? next : JoinPath(FolderOf(current), next);
  }
  return fs.ErrorOf(FileCondition::kTooManyLinks);
}

Status FollowLinks(FileSystem& fs, const std::string& path, std::string* target) {
  const auto read_link = [&fs](const std::string& name, NameHolds* holds, std::string* next) {
    const Status status = fs.ReadLink(name, next);
    // Means is asked before ok(), which relies on a successful status carrying a number that fits
    // neither condition.
    if (fs.Means(status.error, FileCondition::kNoEntry)) {
      *holds = NameHolds::kNothing;
    } else if (fs.Means(status.error, FileCondition::kNotALink)) {
      *holds = NameHolds::kNoLink;
    } else if (!status.ok()) {
      return status;
    } else {
      *holds = NameHolds::kLink;
    }
    return Status::Ok();
  };
  return WalkLinks(fs, path, read_link, target);
}

}  // namespace quib
