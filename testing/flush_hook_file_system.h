// For tests on the real disk: the system's file layer, with a hook run when a temporary it
// made is flushed (a save's copy at its flush), so a test can act at that moment.
#ifndef QUIB_TESTING_FLUSH_HOOK_FILE_SYSTEM_H_
#define QUIB_TESTING_FLUSH_HOOK_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_system.h"

namespace quib {

// Every call goes to RealFileSystem(); a file made by CreateTemporary runs at_flush first
// whenever it is flushed (Sync), then flushes.
class FlushHookFileSystem final : public FileSystem {
 public:
  // The hook is called unchecked at each flush, so it must hold something callable: an empty
  // std::function throws std::bad_function_call there. Whatever it captures by reference must live
  // as long as the temporaries made through this object.
  explicit FlushHookFileSystem(std::function<void()> at_flush) : at_flush_(std::move(at_flush)) {}

  Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                         std::unique_ptr<File>* file) override {
    std::unique_ptr<File> real;
    Status s = real_.CreateTemporary(prefix, mode, path, &real);
    // Wraps only on success, so a failed call does not replace the caller's *file. The hook is
    // copied, not moved, because the next temporary needs it too. A counter kept by value inside
    // the callable is therefore separate for each file, while one captured by reference is shared.
    if (s.ok()) *file = std::make_unique<HookedFile>(std::move(real), at_flush_);
    return s;
  }
  // Hands back the real File unwrapped, as OpenForReading and CreateNew do, so a Sync on it runs
  // no hook, even when p names a temporary made above.
  Status OpenExisting(const std::string& p, std::unique_ptr<File>* f) override {
    return real_.OpenExisting(p, f);
  }
  Status OpenForReading(const std::string& p, std::unique_ptr<File>* f) override {
    return real_.OpenForReading(p, f);
  }
  Status CreateNew(const std::string& p, unsigned m, std::unique_ptr<File>* f) override {
    return real_.CreateNew(p, m, f);
  }
  Status ListFolder(const std::string& p, std::vector<std::string>* n) override {
    return real_.ListFolder(p, n);
  }
  Status Stat(const std::string& p, FileInfo* i) override { return real_.Stat(p, i); }
  Status LinkStat(const std::string& p, FileInfo* i) override { return real_.LinkStat(p, i); }
  Status ReadLink(const std::string& p, std::string* t) override { return real_.ReadLink(p, t); }
  Status Rename(const std::string& a, const std::string& b) override {
    return real_.Rename(a, b);
  }
  Status RenameNoReplace(const std::string& a, const std::string& b) override {
    return real_.RenameNoReplace(a, b);
  }
  Status Remove(const std::string& p) override { return real_.Remove(p); }
  // Flushing a folder does not run the hook, so a save that syncs its temporary once and then the
  // folder sets it off once.
  Status SyncFolder(const std::string& p) override { return real_.SyncFolder(p); }
  unsigned NewFileMode() override { return real_.NewFileMode(); }
  bool NamesIgnoreAsciiCase() const override { return real_.NamesIgnoreAsciiCase(); }
  bool Means(int error, FileCondition condition) const override {
    return real_.Means(error, condition);
  }
  Status ErrorOf(FileCondition condition) const override { return real_.ErrorOf(condition); }

 private:
  // Holds the real File and its own copy of the hook, with no pointer back to the
  // FlushHookFileSystem, so the wrapper does not depend on that object's lifetime.
  class HookedFile final : public File {
   public:
    HookedFile(std::unique_ptr<File> real, std::function<void()> at_flush)
        : real_(std::move(real)), at_flush_(std::move(at_flush)) {}
    Status Size(std::uint64_t* s) override { return real_->Size(s); }
    Status ReadAt(std::uint64_t o, std::span<std::uint8_t> b, std::size_t* g) override {
      return real_->ReadAt(o, b, g);
    }
    Status WriteAt(std::uint64_t o, std::span<const std::uint8_t> d, std::size_t* p) override {
      return real_->WriteAt(o, d, p);
    }
    Status Truncate(std::uint64_t s) override { return real_->Truncate(s); }
    Status Sync() override {
      // Runs on each Sync, not just the first, when the data is written but this flush has not
      // begun. It returns nothing, so it cannot fail the Sync with a Status; an exception from it
      // leaves before real_ is flushed.
      at_flush_();
      return real_->Sync();
    }
    Status ChangeOwner(unsigned u, unsigned g) override { return real_->ChangeOwner(u, g); }
    Status Info(FileInfo* i) override { return real_->Info(i); }
    Status ChangeMode(unsigned m) override { return real_->ChangeMode(m); }
    Status ReadAttributes(std::vector<FileAttribute>* a) override {
      return real_->ReadAttributes(a);
    }
    Status WriteAttributes(const std::vector<FileAttribute>& a) override {
      return real_->WriteAttributes(a);
    }
    Status Lock(bool wait) override { return real_->Lock(wait); }
    Status LockWithin(int milliseconds) override { return real_->LockWithin(milliseconds); }
    Status LockShared(bool wait) override { return real_->LockShared(wait); }
    Status Unlock() override { return real_->Unlock(); }
    Status Close() override { return real_->Close(); }

   private:
    std::unique_ptr<File> real_;
    std::function<void()> at_flush_;
  };

  FileSystem& real_ = RealFileSystem();
  std::function<void()> at_flush_;
};

}  // namespace quib

#endif  // QUIB_TESTING_FLUSH_HOOK_FILE_SYSTEM_H_
