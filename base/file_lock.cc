#include "base/file_lock.h"

#include <thread>
#include <vector>

#include "base/escaped_text.h"

namespace quib {
namespace {

constexpr std::chrono::milliseconds kLockRetry{20};

Status TryLock(File& file, LockKind kind) {
  return kind == LockKind::kShared ? file.LockShared(false) : file.Lock(false);
}

bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Whether name still holds the very file that file is (no link, no other file put there).
bool StillNamed(FileSystem& fs, const std::string& name, File& file) {
  FileInfo at_name;
  FileInfo open;
  return fs.LinkStat(name, &at_name).ok() && !at_name.is_link && file.Info(&open).ok() &&
         SameFile(at_name, open);
}

// The one form every temporary that RemoveAbandonedTemporaries may take is named by: prefix,
// '.', then exactly kTemporarySuffixLength ASCII letters and digits (CreateTemporary's names on
// every layer, and the kept edits' temporaries).
bool TemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 1 + kTemporarySuffixLength ||
      name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.') {
    return false;
  }
  for (std::size_t i = prefix.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

}  // namespace

Status LockWithPatience(FileSystem& fs, File& file, LockKind kind,
                        std::chrono::milliseconds patience, bool* held) {
  *held = false;
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const Status s = TryLock(file, kind);
    if (s.ok()) {
      *held = true;
      return s;
    }
    if (!fs.Means(s.error, FileCondition::kLockHeld)) return Status::Ok();
    if (std::chrono::steady_clock::now() >= give_up) return s;
    std::this_thread::sleep_for(kLockRetry);
  }
}

Status LockForReading(FileSystem& fs, File& file, const std::string& path, bool* held) {
  const Status s = LockWithPatience(fs, file, LockKind::kShared, kLockPatience, held);
  if (s.ok()) return s;
  return Status::Refusal(QuotedName(path) +
                         " is locked by another program that is writing it; nothing read (try "
                         "again when it has finished)");
}

Status CreateHeldTemporary(FileSystem& fs, const std::string& prefix, unsigned mode,
                           std::string* path, std::unique_ptr<File>* file) {
  Status last = Status::Ok();
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name;
    std::unique_ptr<File> made;
    if (Status s = fs.CreateTemporary(prefix, mode, &name, &made); !s.ok()) return s;
    const Status locked = made->Lock(false);
    if (!locked.ok() && !fs.Means(locked.error, FileCondition::kLockHeld)) {
      *path = name;  // no locks here: unheld, and never taken for abandoned
      *file = std::move(made);
      return Status::Ok();
    }
    // A remover that opened the new name before the lock was taken removes it: the name is
    // this file's only while it still leads to it under the lock. Held elsewhere: a remover
    // has it and removes it.
    if (locked.ok()) {
      FileInfo at_name;
      FileInfo open;
      const Status looked = fs.LinkStat(name, &at_name);
      if (looked.ok()) {
        if (Status s = made->Info(&open); !s.ok()) {
          (void)made->Close();
          (void)fs.Remove(name);
          return s;
        }
        if (!at_name.is_link && SameFile(at_name, open)) {
          *path = name;
          *file = std::move(made);
          return Status::Ok();
        }
      } else if (!fs.Means(looked.error, FileCondition::kNoEntry)) {
        (void)made->Close();
        (void)fs.Remove(name);
        return looked;
      }
    }
    last = fs.ErrorOf(FileCondition::kExists);
    (void)made->Close();
  }
  return last;
}

void RemoveAbandonedTemporaries(FileSystem& fs, const std::string& folder,
                                const std::string& prefix) {
  std::vector<std::string> names;
  if (!fs.ListFolder(folder, &names).ok()) return;
  for (const std::string& entry : names) {
    if (!TemporaryName(entry, prefix)) continue;
    const std::string name = JoinPath(folder, entry);
    FileInfo info;
    if (!fs.LinkStat(name, &info).ok() || !info.is_regular || info.is_link) continue;
    std::unique_ptr<File> file;
    if (!fs.OpenForReading(name, &file).ok()) continue;
    // Held: its process is alive and still writing it. Under the lock the name is checked to
    // lead to the file locked, so a temporary renamed into place meanwhile is never touched.
    if (file->Lock(false).ok() && StillNamed(fs, name, *file)) (void)fs.Remove(name);
    (void)file->Close();
  }
}

}  // namespace quib
