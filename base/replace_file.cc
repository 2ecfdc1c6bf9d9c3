#include "base/replace_file.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quib {
namespace {

class Replacer {
 public:
  Replacer(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> data,
           const std::string& program)
      : fs_(fs), path_(path), image_(data), temporary_name_("." + program + "-save") {}

  Status Run() {
    if (Status s = FollowLinks(fs_, path_, &target_); !s.ok()) {
      return s.In("follow the link", path_);
    }
    FileInfo info;
    const Status found = fs_.Stat(target_, &info);
    if (!found.ok() && !fs_.Means(found.error, FileCondition::kNoEntry)) {
      return found.In("look up", path_);
    }
    exists_ = found.ok();
    if (exists_ && info.is_directory) {
      return fs_.ErrorOf(FileCondition::kIsAFolder).In("write", path_);
    }
    if (exists_ && !info.is_regular) {
      return Status::Refusal("'" + path_ + "' is not a regular file");
    }
    if (exists_) {
      // A file the user may not write stays as it is, though its folder would let a copy
      // replace it.
      std::unique_ptr<File> probe;
      if (Status s = fs_.OpenExisting(target_, &probe); !s.ok()) {
        return s.In("open", path_, " for writing");
      }
      (void)probe->Close();  // only opened to see that it may be written
    }
    // A copy renamed over one name would leave the file's other names on the old bytes.
    if (exists_ && info.links > 1) return InPlace();
    return ByCopy(info);
  }

 private:
  // The copy cannot be made for want of room: the in-place rewrite needs none.
  bool NoRoom(int error) const { return fs_.Means(error, FileCondition::kNoRoom); }
  // Creating or renaming in the directory is refused though the file itself may be writable.
  bool DirectoryRefuses(int error) const {
    return fs_.Means(error, FileCondition::kFolderRefuses);
  }

  // The complete data into a new file beside the target, flushed, then renamed over it.
  Status ByCopy(const FileInfo& info) {
    std::unique_ptr<File> copy;
    std::string temporary;
    const unsigned mode = exists_ ? info.mode : fs_.NewFileMode();
    const Status created = fs_.CreateTemporary(JoinPath(DirectoryOf(target_), temporary_name_),
                                               mode, &temporary, &copy);
    if (!created.ok()) {
      const int error = created.error;
      if (exists_ && (NoRoom(error) || DirectoryRefuses(error) ||
                      fs_.Means(error, FileCondition::kNameTooLong))) {
        return InPlace();
      }
      // A folder that is not there: the file cannot be opened, as for a file read.
      if (!exists_ && (fs_.Means(error, FileCondition::kNoEntry) ||
                       fs_.Means(error, FileCondition::kNotAFolder))) {
        return Status::FileError(kErrorNotOpen, created.reason).In("create a new file beside",
                                                                   path_);
      }
      return created.In("create a new file beside", path_);
    }

    bool open = true;
    // Drops the copy; where the file exists and the copy was refused for a reason the in-place
    // rewrite does not meet, replaces it that way instead.
    auto abandon = [&](const std::string& operation, const Status& s, bool in_place,
                       const std::string& where = "") {
      if (open) (void)copy->Close();
      const bool removed = fs_.Remove(temporary).ok();
      if (exists_ && in_place) return InPlace();
      Status failure = s.In(operation, path_, where);
      if (!removed) failure.Append("; '" + temporary + "' was left behind");
      return failure;
    };

    if (exists_) {
      if (Status s = copy->ChangeOwner(info.uid, info.gid); !s.ok()) {
        return abandon("give the new copy of", s,
                       fs_.Means(s.error, FileCondition::kOwnerRefused), " its owner");
      }
    }
    if (Status s = WriteFully(*copy, 0, image_); !s.ok()) {
      return abandon("write the new copy of", s, NoRoom(s.error));
    }
    if (Status s = copy->Sync(); !s.ok()) {
      return abandon("flush the new copy of", s, NoRoom(s.error), " to disk");
    }
    open = false;
    if (Status s = copy->Close(); !s.ok()) {
      return abandon("close the new copy of", s, NoRoom(s.error));
    }
    if (Status s = fs_.Rename(temporary, target_); !s.ok()) {
      return abandon("put the new copy in place of", s, DirectoryRefuses(s.error));
    }
    if (Status s = fs_.SyncDirectory(DirectoryOf(target_)); !s.ok()) {
      return s.In("flush the directory of", path_, " to disk");
    }
    return Status::Ok();
  }

  // Overwrites the existing file from byte 0 without truncating it first, then shortens it to
  // the data; on a failure the old bytes are written back.
  Status InPlace() {
    std::unique_ptr<File> file;
    if (Status s = fs_.OpenExisting(target_, &file); !s.ok()) {
      return s.In("open", path_, " for writing");
    }
    auto fail = [&](const std::string& operation, const Status& s,
                    const std::string& where = "") {
      (void)file->Close();
      return s.In(operation, path_, where);
    };
    std::uint64_t size = 0;
    if (Status s = file->Size(&size); !s.ok()) return fail("get the size of", s);
    std::vector<std::uint8_t> old(static_cast<std::size_t>(size));
    if (Status s = ReadFully(*file, 0, old); !s.ok()) return fail("read the old contents of", s);

    auto restore = [&](const std::string& operation, const Status& s,
                       const std::string& where = "") {
      Status back = WriteFully(*file, 0, old);
      if (back.ok()) back = file->Truncate(old.size());
      if (back.ok()) back = file->Sync();
      Status failure = fail(operation, s, where);
      if (!back.ok()) {
        failure.Append("; its old contents could not be put back (error " +
                       std::to_string(back.error) + ")");
      }
      return failure;
    };

    if (Status s = WriteFully(*file, 0, image_); !s.ok()) return restore("write", s);
    if (size > image_.size()) {
      if (Status s = file->Truncate(image_.size()); !s.ok()) return restore("shorten", s);
    }
    if (Status s = file->Sync(); !s.ok()) return restore("flush", s, " to disk");
    if (Status s = file->Close(); !s.ok()) return s.In("close", path_);
    return Status::Ok();
  }

  FileSystem& fs_;
  const std::string& path_;
  std::span<const std::uint8_t> image_;
  const std::string temporary_name_;
  std::string target_;
  bool exists_ = false;
};

}  // namespace

Status ReplaceFile(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> data,
                   const std::string& program) {
  return Replacer(fs, path, data, program).Run();
}

}  // namespace quib
