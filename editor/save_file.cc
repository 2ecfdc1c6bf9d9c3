#include "editor/save_file.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quib {
namespace {

// Links followed before giving up with ELOOP, as the system does.
constexpr int kMaxLinks = 40;
// Name of the temporary copy in the target's directory (the file layer adds a unique suffix).
constexpr char kTemporaryName[] = ".quibtask-save";

Status FromErrno(int error) { return Status::Error(error, ErrnoText(error)); }

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

// Follows the chain of symbolic links at path; *target is the file it ends at, which may not
// exist (a dangling link, or no link and no file).
Status FollowLinks(FileSystem& fs, const std::string& path, std::string* target) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::string next;
    const Status status = fs.ReadLink(current, &next);
    if (status.code == EINVAL || status.code == ENOENT) {
      *target = current;
      return Status::Ok();
    }
    if (!status.ok()) return status;
    if (next.empty()) return FromErrno(ENOENT);
    current = next[0] == '/' ? next : JoinPath(DirectoryOf(current), next);
  }
  return FromErrno(ELOOP);
}

// Writes all of data from offset, going on after a partial write; a write that moves nothing
// without an error is a short write.
Status WriteAll(File& file, std::uint64_t offset, ConstBytes data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t put = 0;
    if (Status s = file.WriteAt(offset + done, data.subspan(done), &put); !s.ok()) return s;
    if (put == 0) return Status::Error(kErrorShortWrite, "the write stopped short");
    done += put;
  }
  return Status::Ok();
}

Status ReadAll(File& file, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t got = 0;
    if (Status s = file.ReadAt(done, out.subspan(done), &got); !s.ok()) return s;
    if (got == 0) return Status::Error(kErrorShortRead, "the file ended early");
    done += got;
  }
  return Status::Ok();
}

// The copy cannot be made for want of room: the in-place rewrite needs none.
bool NoRoom(int code) { return code == ENOSPC || code == EDQUOT; }
// Creating or renaming in the directory is refused though the file itself may be writable.
bool DirectoryRefuses(int code) {
  return code == EACCES || code == EPERM || code == EROFS || code == EBUSY;
}

class Saver {
 public:
  Saver(FileSystem& fs, const std::string& path, const ChallengeSet& set)
      : fs_(fs), path_(path), quoted_("'" + path + "'"), image_(set.bytes) {}

  Status Run() {
    if (Status s = FollowLinks(fs_, path_, &target_); !s.ok()) {
      return Fail("follow the link " + quoted_, s);
    }
    FileInfo info;
    const Status found = fs_.Stat(target_, &info);
    if (!found.ok() && found.code != ENOENT) return Fail("look up " + quoted_, found);
    exists_ = found.ok();
    if (exists_ && info.is_directory) return Fail("save " + quoted_, FromErrno(EISDIR));
    if (exists_ && !info.is_regular) return InPlace();  // a device or pipe cannot be replaced
    if (exists_) {
      // A file the user may not write stays as it is, though its directory would let a copy
      // replace it.
      std::unique_ptr<File> probe;
      if (Status s = fs_.OpenExisting(target_, &probe); !s.ok()) {
        return Fail("open " + quoted_ + " for writing", s);
      }
      probe->Close();
    }
    // A copy renamed over one name would leave the file's other names on the old bytes.
    if (exists_ && info.links > 1) return InPlace();
    return ByCopy(info);
  }

 private:
  Status Fail(const std::string& what, const Status& s) const {
    return Status::Error(s.code, "cannot " + what + ": " + s.message + " (error " +
                                     std::to_string(s.code) + ")");
  }

  // The complete image into a new file beside the target, flushed, then renamed over it.
  Status ByCopy(const FileInfo& info) {
    std::unique_ptr<File> copy;
    std::string temporary;
    const unsigned mode = exists_ ? info.mode : fs_.NewFileMode();
    const Status created = fs_.CreateTemporary(JoinPath(DirectoryOf(target_), kTemporaryName),
                                               mode, &temporary, &copy);
    if (!created.ok()) {
      if (exists_ && (NoRoom(created.code) || DirectoryRefuses(created.code) ||
                      created.code == ENAMETOOLONG)) {
        return InPlace();
      }
      return Fail("create a new file beside " + quoted_, created);
    }

    bool open = true;
    // Drops the copy; where the file exists and the copy was refused for a reason the in-place
    // rewrite does not meet, saves that way instead.
    auto abandon = [&](const std::string& what, const Status& s, bool in_place) {
      if (open) copy->Close();
      const bool removed = fs_.Remove(temporary).ok();
      if (exists_ && in_place) return InPlace();
      Status failure = Fail(what, s);
      if (!removed) failure.message += "; '" + temporary + "' was left behind";
      return failure;
    };

    if (exists_) {
      if (Status s = copy->ChangeOwner(info.uid, info.gid); !s.ok()) {
        return abandon("give the new copy of " + quoted_ + " its owner", s, s.code == EPERM);
      }
    }
    if (Status s = WriteAll(*copy, 0, image_); !s.ok()) {
      return abandon("write the new copy of " + quoted_, s, NoRoom(s.code));
    }
    if (Status s = copy->Sync(); !s.ok()) {
      return abandon("flush the new copy of " + quoted_ + " to disk", s, NoRoom(s.code));
    }
    open = false;
    if (Status s = copy->Close(); !s.ok()) {
      return abandon("close the new copy of " + quoted_, s, NoRoom(s.code));
    }
    if (Status s = fs_.Rename(temporary, target_); !s.ok()) {
      return abandon("put the new copy in place of " + quoted_, s, DirectoryRefuses(s.code));
    }
    if (Status s = fs_.SyncDirectory(DirectoryOf(target_)); !s.ok()) {
      return Fail("flush the directory of " + quoted_ + " to disk", s);
    }
    return Status::Ok();
  }

  // Overwrites the existing file from byte 0 without truncating it first, then shortens it to
  // the image; on a failure the old bytes are written back.
  Status InPlace() {
    std::unique_ptr<File> file;
    if (Status s = fs_.OpenExisting(target_, &file); !s.ok()) {
      return Fail("open " + quoted_ + " for writing", s);
    }
    auto fail = [&](const std::string& what, const Status& s) {
      file->Close();
      return Fail(what, s);
    };
    std::uint64_t size = 0;
    if (Status s = file->Size(&size); !s.ok()) return fail("get the size of " + quoted_, s);
    std::vector<std::uint8_t> old(static_cast<std::size_t>(size));
    if (Status s = ReadAll(*file, old); !s.ok()) {
      return fail("read the old contents of " + quoted_, s);
    }

    auto restore = [&](const std::string& what, const Status& s) {
      Status back = WriteAll(*file, 0, old);
      if (back.ok()) back = file->Truncate(old.size());
      if (back.ok()) back = file->Sync();
      Status failure = fail(what, s);
      if (!back.ok()) {
        failure.message += "; its old contents could not be put back (error " +
                           std::to_string(back.code) + ")";
      }
      return failure;
    };

    if (Status s = WriteAll(*file, 0, image_); !s.ok()) return restore("write " + quoted_, s);
    if (size > image_.size()) {
      if (Status s = file->Truncate(image_.size()); !s.ok()) {
        return restore("shorten " + quoted_, s);
      }
    }
    if (Status s = file->Sync(); !s.ok()) return restore("flush " + quoted_ + " to disk", s);
    if (Status s = file->Close(); !s.ok()) return Fail("close " + quoted_, s);
    return Status::Ok();
  }

  FileSystem& fs_;
  const std::string& path_;
  const std::string quoted_;
  ConstBytes image_;
  std::string target_;
  bool exists_ = false;
};

}  // namespace

Status SaveChallengeFile(FileSystem& fs, const std::string& path, const ChallengeSet& set) {
  return Saver(fs, path, set).Run();
}

}  // namespace quib
