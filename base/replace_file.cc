#include "base/replace_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/escaped_text.h"
#include "base/file_lock.h"

namespace quib {
namespace {

// The temporary copy of the save under way, for RemovePendingTemporary: g_pending says
// g_pending_name is whole and may be removed. Set after the name is prepared, cleared before
// it may change.
volatile std::sig_atomic_t g_pending = 0;
RemovableName g_pending_name;

// Keeps the name of a created temporary for the lifetime of the object.
class PendingTemporary {
 public:
  explicit PendingTemporary(const std::string& name) {
    if (!g_pending_name.Prepare(name)) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_pending = 1;
  }
  ~PendingTemporary() {
    g_pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;
};

bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Whether now leads the way identity did: the same links with the same targets, the same
// end, and there the same file or, where that file has gone, nothing.
bool SameWay(const FileIdentity& identity, const FileIdentity& now) {
  if (now.links != identity.links || now.end != identity.end) return false;
  if (!now.exists) return true;
  return identity.exists && SameFile(now.file, identity.file);
}

class Replacer {
 public:
  Replacer(FileSystem& fs, const std::string& path, FileIdentity* identity,
           std::span<const std::uint8_t> data, const std::string& program)
      : fs_(fs),
        path_(path),
        identity_(identity),
        image_(data),
        temporary_name_("." + program + "-save") {}

  // Replaces the file, then removes the temporaries of this program's earlier runs in its
  // folder that no process holds (left by a run that was killed).
  Status Run() {
    hold_ = identity_->held != nullptr;
    const bool check_seen = identity_->check_seen;
    const Status status = Replace();
    identity_->check_seen = check_seen;
    // What the file holds now is what this replace wrote (also where only its folder's flush
    // failed), and a later replace compares with that.
    if (wrote_) identity_->seen.emplace(image_.begin(), image_.end());
    if (hold_ && !identity_->held && identity_->exists) Hold(identity_->file);
    if (!target_.empty()) RemoveAbandonedTemporaries(fs_, FolderOf(target_), temporary_name_);
    return status;
  }

 private:
  Status Replace() {
    FileIdentity now;
    if (Status s = IdentifyFile(fs_, path_, &now); !s.ok()) return s;
    target_ = now.end;
    if (now.exists && now.file.is_directory) return fs_.ErrorOf(FileCondition::kIsAFolder).In("write", path_);
    if (now.exists && !now.file.is_regular) return NotRegular();
    // Nothing was there when it was read: a file that has appeared is not overwritten unseen.
    if (identity_->check_seen && !identity_->exists && now.exists) return Appeared(now);
    if (!SameWay(*identity_, now)) return Elsewhere();
    if (!now.exists) return ByCopy(now);

    // A file the user may not write stays as it is, though its folder would let a copy
    // replace it. The file opened is the one identified, or nothing is written.
    if (Status s = fs_.OpenExisting(target_, &old_); !s.ok()) {
      return s.In("open", path_, " for writing");
    }
    FileInfo info;
    if (Status s = old_->Info(&info); !s.ok()) return CloseOld(s.In("look up", path_));
    if (!info.is_regular) return CloseOld(NotRegular());
    if (!SameFile(info, now.file)) return CloseOld(Elsewhere());
    now.file = info;
    // A copy renamed over one name would leave the file's other names on the old bytes; one
    // whose attributes cannot be read cannot be given them.
    if (info.links > 1) return InPlace(now);
    if (!old_->ReadAttributes(&attributes_).ok()) return InPlace(now);
    return ByCopy(now);
  }

  // Whether path still leads the way it did when the replace looked (now): the same links,
  // the same end and there the same file, or still nothing. Asked again right before the
  // rename and before the first byte of an in-place rewrite, so that a file put in its place
  // while the copy was written and flushed is never replaced.
  Status StillTheSame(const FileIdentity& now) {
    FileIdentity again;
    if (Status s = IdentifyFile(fs_, path_, &again); !s.ok()) return s;
    if (identity_->check_seen && !now.exists && again.exists) return Appeared(again);
    const bool same = again.links == now.links && again.end == now.end &&
                      again.exists == now.exists &&
                      (!again.exists || SameFile(again.file, now.file));
    return same ? Status::Ok() : Elsewhere();
  }

  // A file has appeared where the caller read none (again, the name as it leads now): when it
  // is reached the way the name led, it becomes the identity's file, for a replace that is
  // told to overwrite it, and the replace is kChanged; reached another way, it is Elsewhere.
  Status Appeared(const FileIdentity& again) {
    if (!again.exists || again.links != identity_->links || again.end != identity_->end) {
      return Elsewhere();
    }
    identity_->exists = true;
    identity_->file = again.file;
    return Changed();
  }

  // Whether the open file holds exactly the bytes the caller read of it (identity->seen): Ok,
  // kChanged, or the failure to look.
  Status CheckSeen(File& file) {
    const std::optional<std::vector<std::uint8_t>>& seen = identity_->seen;
    std::uint64_t size = 0;
    if (Status s = file.Size(&size); !s.ok()) return s.In("look up", path_);
    if (!seen || size != seen->size()) return Changed();
    std::vector<std::uint8_t> now(seen->size());
    if (Status s = ReadFully(file, 0, now); !s.ok()) return s.In("read the old contents of", path_);
    return now == *seen ? Status::Ok() : Changed();
  }

  // Before the copy's rename over the existing file: the file opened for reading and held by
  // the rewrite's exclusive lock, still the one the name leads to, and holding what the caller
  // read (CheckSeen). Ok with *guard the locked file, to be closed once the rename is done.
  Status LockAndCheckSeen(const FileIdentity& now, std::unique_ptr<File>* guard) {
    std::unique_ptr<File> file;
    if (Status s = fs_.OpenForReading(target_, &file); !s.ok()) {
      if (Status moved = StillTheSame(now); !moved.ok()) return moved;
      return s.In("open", path_, " for reading");
    }
    auto fail = [&](const Status& s) {
      (void)file->Close();
      return s;
    };
    FileInfo info;
    if (Status s = file->Info(&info); !s.ok()) return fail(s.In("look up", path_));
    if (!SameFile(info, now.file)) return fail(Elsewhere());
    bool locked = false;
    if (!LockWithPatience(fs_, *file, LockKind::kExclusive, kLockPatience, &locked).ok()) {
      return fail(LockedElsewhere());
    }
    if (Status s = StillTheSame(now); !s.ok()) return fail(s);
    if (Status s = CheckSeen(*file); !s.ok()) return fail(s);
    *guard = std::move(file);
    return Status::Ok();
  }

  // The copy's rename where no file was: one that has appeared meanwhile is never replaced.
  Status RenameWhereNoneWas(const std::string& temporary) {
    const Status renamed = fs_.RenameNoReplace(temporary, target_);
    if (renamed.error == ENOSYS) return fs_.Rename(temporary, target_);
    if (!fs_.Means(renamed.error, FileCondition::kExists)) return renamed;
    FileIdentity again;
    if (Status s = IdentifyFile(fs_, path_, &again); !s.ok()) return s;
    return Appeared(again);
  }

  // The copy cannot be made for want of room: the in-place rewrite needs none.
  bool NoRoom(int error) const { return fs_.Means(error, FileCondition::kNoRoom); }
  // Creating or renaming in the folder is refused though the file itself may be writable.
  bool FolderRefuses(int error) const {
    return fs_.Means(error, FileCondition::kFolderRefuses);
  }
  // The copy cannot be given an attribute or a bit of the old file: the in-place rewrite keeps
  // them all.
  bool CannotCarry(int error) const { return fs_.Means(error, FileCondition::kCannotCarry); }

  Status NotRegular() const {
    return Status::Refusal(QuotedName(path_) + " is not a regular file");
  }
  Status Elsewhere() const {
    return Status::Refusal(QuotedName(path_) +
                           " now leads to another file; nothing written (move that away first)");
  }
  Status Changed() const {
    return Status::Changed(QuotedName(path_) + " changed since it was read; nothing written");
  }
  Status LockedElsewhere() const {
    return Status::Refusal(
        QuotedName(path_) + " is locked by another program that is reading or writing it; "
        "nothing was written (try again when it has finished)");
  }
  // Releases the old file after failure; the failure is what is reported.
  Status CloseOld(Status failure) {
    if (old_) (void)old_->Close();
    old_.reset();
    return failure;
  }

  // The complete data into a new file beside the target, given the old file's owner,
  // attributes and bits, flushed, then renamed over it.
  Status ByCopy(FileIdentity& now) {
    const bool exists = now.exists;
    const FileInfo& info = now.file;
    std::unique_ptr<File> copy;
    std::string temporary;
    // Only this user can open the copy until it is the file's own.
    const unsigned mode = exists ? 0600 : fs_.NewFileMode();
    // Held by its lock for as long as it exists, so that a later run tells it from one a
    // killed run left (RemoveAbandonedTemporaries).
    const Status created = CreateHeldTemporary(
        fs_, JoinPath(FolderOf(target_), temporary_name_), mode, &temporary, &copy);
    if (!created.ok()) {
      const int error = created.error;
      if (exists && (NoRoom(error) || FolderRefuses(error) ||
                     fs_.Means(error, FileCondition::kNameTooLong))) {
        return InPlace(now);
      }
      // A folder that is not there: the file cannot be opened, as for a file read.
      if (!exists && (fs_.Means(error, FileCondition::kNoEntry) ||
                      fs_.Means(error, FileCondition::kNotAFolder))) {
        return Status::FileError(kErrorNotOpen, created.reason).In("create a new file beside",
                                                                   path_);
      }
      return CloseOld(created.In("create a new file beside", path_));
    }
    const PendingTemporary pending(temporary);

    bool open = true;
    // Drops the copy; where the file exists and the copy was refused for a reason the in-place
    // rewrite does not meet, replaces it that way instead.
    auto abandon = [&](const std::string& operation, const Status& s, bool in_place,
                       const std::string& where = "") {
      if (open) (void)copy->Close();
      const bool removed = fs_.Remove(temporary).ok();
      if (exists && in_place) return InPlace(now);
      Status failure = operation.empty() ? s : s.In(operation, path_, where);
      if (!removed) failure.Append("; " + QuotedName(temporary) + " was left behind");
      return CloseOld(failure);
    };

    if (Status s = WriteFully(*copy, 0, image_); !s.ok()) {
      return abandon("write the new copy of", s, NoRoom(s.error));
    }
    // The owner first: a change of owner drops setuid and setgid, and security.capability.
    if (exists) {
      if (Status s = copy->ChangeOwner(info.uid, info.gid); !s.ok()) {
        return abandon("give the new copy of", s, fs_.Means(s.error, FileCondition::kOwnerRefused),
                       " its owner");
      }
      if (Status s = copy->WriteAttributes(attributes_); !s.ok()) {
        return abandon("give the new copy of", s, CannotCarry(s.error),
                       " its attributes");
      }
      if (Status s = copy->ChangeMode(info.mode); !s.ok()) {
        return abandon("give the new copy of", s, CannotCarry(s.error), " its permissions");
      }
    }
    FileInfo made;
    if (Status s = copy->Info(&made); !s.ok()) return abandon("look up the new copy of", s, false);
    // The system may drop a bit it will not let this user set (setgid for a group the user is
    // not in) without an error.
    if (exists && (made.mode != info.mode || made.uid != info.uid || made.gid != info.gid)) {
      return abandon("", Status::Ok(), true);
    }
    if (Status s = copy->Sync(); !s.ok()) {
      return abandon("flush the new copy of", s, NoRoom(s.error), " to disk");
    }
    open = false;
    if (Status s = copy->Close(); !s.ok()) {
      return abandon("close the new copy of", s, NoRoom(s.error));
    }
    // No handle of this process stays on the old file through the rename: Windows refuses to
    // replace a file that is open. Its name is looked at after that, so a file put there
    // meanwhile is still told apart (the old one, still named, keeps its inode).
    identity_->held.reset();
    (void)CloseOld(Status::Ok());
    // The file compared with what the caller read under the rewrite's lock, kept through the
    // rename where the layer allows it, so that none of our programs rewrites it in between.
    std::unique_ptr<File> guard;
    const auto release = [&] {
      if (guard) (void)guard->Close();
      guard.reset();
    };
    const bool check_seen = identity_->check_seen;
    if (exists && check_seen) {
      if (Status s = LockAndCheckSeen(now, &guard); !s.ok()) return abandon("", s, false);
      if (!fs_.RenamesOverOpenFiles()) release();
    } else if (Status s = StillTheSame(now); !s.ok()) {
      return abandon("", s, false);
    }
    Status renamed = !exists && check_seen ? RenameWhereNoneWas(temporary)
                                           : fs_.Rename(temporary, target_);
    release();
    if (renamed.is(StatusKind::kChanged) || renamed.is(StatusKind::kRefusal)) {
      return abandon("", renamed, false);
    }
    if (Status s = std::move(renamed); !s.ok()) {
      // Closed, the copy is no longer held: a run removing abandoned temporaries may have
      // taken it in that moment. The copy is made once more.
      FileInfo gone;
      if (!retried_ && fs_.Means(fs_.LinkStat(temporary, &gone).error, FileCondition::kNoEntry)) {
        retried_ = true;
        return ByCopy(now);
      }
      return abandon("put the new copy in place of", s, FolderRefuses(s.error));
    }
    wrote_ = true;
    now.exists = true;
    now.file = made;
    *identity_ = now;
    if (Status s = fs_.SyncFolder(FolderOf(target_)); !s.ok()) {
      // The save is done; only whether it survives a power cut is in doubt.
      return s.Cannot("flush its folder to disk")
          .Prepend("saved " + QuotedName(path_) + ", but ");
    }
    return Status::Ok();
  }

  // Keeps the file now at the name open in the identity, for a caller that holds the file it
  // saves to; nothing is held when the name no longer leads to made.
  void Hold(const FileInfo& made) {
    std::unique_ptr<File> file;
    FileInfo info;
    if (!fs_.OpenForReading(target_, &file).ok()) return;
    if (file->Info(&info).ok() && SameFile(info, made)) {
      identity_->held = std::move(file);
    } else {
      (void)file->Close();
    }
  }

  // Overwrites the existing, open file from byte 0 without truncating it first, then shortens
  // it to the data; on a failure the old bytes are written back.
  Status InPlace(const FileIdentity& now) {
    // Closed for a rename that was then refused: opened again, the file identified.
    if (!old_) {
      if (Status s = fs_.OpenExisting(target_, &old_); !s.ok()) {
        old_.reset();
        return s.In("open", path_, " for writing");
      }
      FileInfo info;
      if (Status s = old_->Info(&info); !s.ok()) return CloseOld(s.In("look up", path_));
      if (!SameFile(info, now.file)) return CloseOld(Elsewhere());
    }
    File& file = *old_;
    const std::uint64_t size = now.file.size;
    if (size > kLargestRewrittenInPlace) {
      return CloseOld(Status::Refusal(
          QuotedName(path_) + " holds " + std::to_string(size) +
          " bytes, too many to keep for undoing a rewrite in place, and no copy of it can be "
          "made; nothing was written"));
    }
    // Readers that take the shared lock (our own programs) never see the rewrite part way.
    bool locked = false;
    if (!LockWithPatience(fs_, file, LockKind::kExclusive, kLockPatience, &locked).ok()) {
      return CloseOld(LockedElsewhere());
    }
    if (Status s = StillTheSame(now); !s.ok()) return CloseOld(s);
    std::vector<std::uint8_t> old;
    if (identity_->check_seen) {
      // Compared byte for byte, the file holds what the caller read: that is the undo.
      if (Status s = CheckSeen(file); !s.ok()) return CloseOld(s);
      old = *identity_->seen;
    } else {
      old.resize(static_cast<std::size_t>(size));
      if (Status s = ReadFully(file, 0, old); !s.ok()) {
        return CloseOld(s.In("read the old contents of", path_));
      }
    }

    auto restore = [&](const std::string& operation, const Status& s,
                       const std::string& where = "") {
      Status failure = s.In(operation, path_, where);
      Status back = WriteFully(file, 0, old);
      if (back.ok()) back = file.Truncate(old.size());
      if (back.ok()) back = file.Sync();
      if (!back.ok()) {
        // A write that failed part way may have changed nothing the file did not hold.
        if (!HoldsExactly(file, old)) {
          failure.Append(OldContentsNotPutBack(back));
        } else if (Status flushed = file.Sync(); !flushed.ok()) {
          failure.Append("; its old contents are back but could not be flushed to disk " +
                         flushed.Number());
        }
      }
      return CloseOld(failure);
    };

    if (Status s = WriteFully(file, 0, image_); !s.ok()) return restore("write", s);
    if (old.size() > image_.size()) {
      if (Status s = file.Truncate(image_.size()); !s.ok()) return restore("shorten", s);
    }
    if (Status s = file.Sync(); !s.ok()) return restore("flush", s, " to disk");
    wrote_ = true;
    const std::unique_ptr<File> done = std::move(old_);
    if (Status s = done->Close(); !s.ok()) return s.In("close", path_);
    return Status::Ok();
  }

  // Whether file holds exactly bytes, as read back now.
  static bool HoldsExactly(File& file, const std::vector<std::uint8_t>& bytes) {
    std::uint64_t size = 0;
    if (!file.Size(&size).ok() || size != bytes.size()) return false;
    std::vector<std::uint8_t> now(bytes.size());
    return ReadFully(file, 0, now).ok() && now == bytes;
  }

  FileSystem& fs_;
  const std::string& path_;
  FileIdentity* identity_;
  std::span<const std::uint8_t> image_;
  const std::string temporary_name_;
  std::string target_;
  std::unique_ptr<File> old_;  // the existing file, open for writing
  bool retried_ = false;       // the copy was made once more after its temporary was taken
  bool wrote_ = false;         // the file holds the data (renamed or rewritten, flushed)
  bool hold_ = false;          // the caller keeps the file open in the identity
  std::vector<FileAttribute> attributes_;  // the existing file's
};

}  // namespace

Status IdentifyFile(FileSystem& fs, const std::string& path, FileIdentity* identity) {
  FileIdentity found;
  const char* failed = "follow the link";  // a link that cannot be read or leads nowhere
  const auto look = [&](const std::string& name, NameHolds* holds, std::string* target) {
    FileInfo info;
    const Status status = fs.LinkStat(name, &info);
    if (fs.Means(status.error, FileCondition::kNoEntry)) {
      *holds = NameHolds::kNothing;
      return Status::Ok();
    }
    if (!status.ok()) {
      failed = "look up";
      return status;
    }
    if (!info.is_link) {
      *holds = NameHolds::kNoLink;
      found.exists = true;
      found.file = info;
      return Status::Ok();
    }
    *holds = NameHolds::kLink;
    return fs.ReadLink(name, target);
  };
  if (Status s = WalkLinks(fs, path, look, &found.end, &found.links); !s.ok()) {
    return s.In(failed, path);
  }
  *identity = std::move(found);
  return Status::Ok();
}

Status ReplaceFile(FileSystem& fs, const std::string& path, FileIdentity* identity,
                   std::span<const std::uint8_t> data, const std::string& program) {
  return Replacer(fs, path, identity, data, program).Run();
}

Status ReplaceFile(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> data,
                   const std::string& program) {
  FileIdentity identity;
  if (Status s = IdentifyFile(fs, path, &identity); !s.ok()) return s;
  return ReplaceFile(fs, path, &identity, data, program);
}

void RemovePendingTemporary() {
  if (!g_pending) return;
  g_pending = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  (void)g_pending_name.Remove();
}

}  // namespace quib
