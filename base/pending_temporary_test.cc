// RemovePendingTemporary and the RemovableName under it on the real file system, in a folder
// whose name is not ASCII: what a way out that ends the process in the middle of a save
// removes, and that it removes nothing before or after a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

namespace fsys = std::filesystem;
using ByteVector = std::vector<std::uint8_t>;

// A UTF-8 name as the C++ library takes it on every system.
fsys::path Native(const std::string& utf8) {
  return fsys::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fsys::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

ByteVector ReadBytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fsys::directory_iterator(Native(folder))) {
    names.push_back(Utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The real file system, with a call-back when the new copy is flushed: the moment a save's
// temporary exists whole and is not yet renamed.
class AtFlush final : public FileSystem {
 public:
  explicit AtFlush(std::function<void()> at_flush) : at_flush_(std::move(at_flush)) {}

  Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                         std::unique_ptr<File>* file) override {
    std::unique_ptr<File> real;
    Status s = real_.CreateTemporary(prefix, mode, path, &real);
    if (s.ok()) *file = std::make_unique<Flushing>(std::move(real), at_flush_);
    return s;
  }
  Status OpenExisting(const std::string& p, std::unique_ptr<File>* f) override {
    return real_.OpenExisting(p, f);
  }
  Status OpenForReading(const std::string& p, std::unique_ptr<File>* f) override {
    return real_.OpenForReading(p, f);
  }
  Status CreateNew(const std::string& p, unsigned m, std::unique_ptr<File>* f) override {
    return real_.CreateNew(p, m, f);
  }
  Status ListDirectory(const std::string& p, std::vector<std::string>* n) override {
    return real_.ListDirectory(p, n);
  }
  Status Stat(const std::string& p, FileInfo* i) override { return real_.Stat(p, i); }
  Status LinkStat(const std::string& p, FileInfo* i) override { return real_.LinkStat(p, i); }
  Status ReadLink(const std::string& p, std::string* t) override { return real_.ReadLink(p, t); }
  Status Rename(const std::string& a, const std::string& b) override {
    return real_.Rename(a, b);
  }
  Status Remove(const std::string& p) override { return real_.Remove(p); }
  Status SyncDirectory(const std::string& p) override { return real_.SyncDirectory(p); }
  unsigned NewFileMode() override { return real_.NewFileMode(); }
  bool Means(int error, FileCondition condition) const override {
    return real_.Means(error, condition);
  }
  Status ErrorOf(FileCondition condition) const override { return real_.ErrorOf(condition); }
  bool NamesIgnoreAsciiCase() const override { return real_.NamesIgnoreAsciiCase(); }

 private:
  class Flushing final : public File {
   public:
    Flushing(std::unique_ptr<File> real, std::function<void()> at_flush)
        : real_(std::move(real)), at_flush_(std::move(at_flush)) {}
    Status Size(std::uint64_t* s) override { return real_->Size(s); }
    Status ReadAt(std::uint64_t o, std::span<std::uint8_t> b, std::size_t* g) override {
      return real_->ReadAt(o, b, g);
    }
    Status WriteAt(std::uint64_t o, std::span<const std::uint8_t> d, std::size_t* p) override {
      return real_->WriteAt(o, d, p);
    }
    Status Truncate(std::uint64_t s) override { return real_->Truncate(s); }
    Status ChangeOwner(unsigned u, unsigned g) override { return real_->ChangeOwner(u, g); }
    Status Info(FileInfo* i) override { return real_->Info(i); }
    Status ChangeMode(unsigned m) override { return real_->ChangeMode(m); }
    Status ReadAttributes(std::vector<FileAttribute>* a) override {
      return real_->ReadAttributes(a);
    }
    Status WriteAttributes(const std::vector<FileAttribute>& a) override {
      return real_->WriteAttributes(a);
    }
    Status Sync() override {
      at_flush_();
      return real_->Sync();
    }
    Status Close() override { return real_->Close(); }

   private:
    std::unique_ptr<File> real_;
    std::function<void()> at_flush_;
  };

  FileSystem& real_ = RealFileSystem();
  std::function<void()> at_flush_;
};

class PendingTemporaryTest : public ::testing::Test {
 protected:
  // A folder of its own, "Mäps", inside the test's temporary folder.
  void SetUp() override {
    ASSERT_TRUE(fsys::create_directory(Native(folder_)));
    std::ofstream(Native(file_), std::ios::binary) << "old bytes";
  }

  TemporaryFolder temporary_{"quib-pending"};
  std::string folder_ = temporary_.utf8() + "/M\xC3\xA4ps";
  std::string file_ = folder_ + "/camp.chl";
};

TEST_F(PendingTemporaryTest, RemovesTheCopyOfASaveUnderWay) {
  std::vector<std::string> during;
  AtFlush fs([&] {
    EXPECT_EQ(Names(folder_).size(), 2u);  // camp.chl and the new copy beside it
    RemovePendingTemporary();
    during = Names(folder_);
  });
  const ByteVector data = {'n', 'e', 'w'};
  // The copy is gone under the save, so its rename fails: the file keeps its old bytes.
  const Status status = ReplaceFile(fs, file_, data, "quibtask");
  EXPECT_FALSE(status.ok()) << status.message;
#ifdef _WIN32
  // Windows lists a removed file's name until its last handle is closed (the save's, here;
  // the process's end, on a way out).
  EXPECT_EQ(during.size(), 2u);
#else
  EXPECT_EQ(during, std::vector<std::string>{"camp.chl"});
#endif
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"camp.chl"});
  const ByteVector old = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
  EXPECT_EQ(ReadBytes(file_), old);
}

TEST_F(PendingTemporaryTest, RemovesNothingBeforeOrAfterASave) {
  RemovePendingTemporary();  // no save yet
  const ByteVector data = {'n', 'e', 'w'};
  ASSERT_TRUE(ReplaceFile(RealFileSystem(), file_, data, "quibtask").ok());
  RemovePendingTemporary();  // the save is over: its copy is the file now
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"camp.chl"});
  EXPECT_EQ(ReadBytes(file_), data);

  // Nor is a file that takes the name of an earlier save's copy after that save.
  std::string kept_name;
  AtFlush watching([&] { kept_name = Names(folder_).front(); });  // ".quibtask-save...."
  const Status watched = ReplaceFile(watching, file_, data, "quibtask");
  ASSERT_TRUE(watched.ok()) << watched.message;
  ASSERT_EQ(kept_name.rfind(".quibtask-save", 0), 0u) << kept_name;
  std::ofstream(Native(folder_ + "/" + kept_name)) << "someone else's";
  RemovePendingTemporary();
  EXPECT_TRUE(fsys::exists(Native(folder_ + "/" + kept_name)));
}

TEST_F(PendingTemporaryTest, ARemovableNameRemovesThatNameWithItsTail) {
  FileSystem& fs = RealFileSystem();
  std::unique_ptr<File> made;
  ASSERT_TRUE(fs.CreateNew(file_ + ".save.7", 0644, &made).ok());
  ASSERT_TRUE(made->Close().ok());
  RemovableName name;
  EXPECT_FALSE(name.prepared());
  EXPECT_TRUE(fs.Means(name.Remove(), FileCondition::kNoEntry));  // nothing prepared
  ASSERT_TRUE(name.Prepare(file_ + ".save"));
  EXPECT_TRUE(fs.Means(name.Remove(), FileCondition::kNoEntry));  // FILE.save is not there
  EXPECT_EQ(name.Remove(".7"), 0);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"camp.chl"});
  name.Forget();
  EXPECT_FALSE(name.prepared());
  EXPECT_FALSE(name.Prepare(std::string(RemovableName::kMostBytes + 1, 'c')));
  EXPECT_FALSE(name.Prepare(""));
}

}  // namespace
}  // namespace quib
