// The file seam's contract: one suite of cases that every FileSystem answers alike, run against
// each implementation (the in-memory double, POSIX on disk, Win32 under Wine, the browser's).
#ifndef QUIB_TESTING_FILE_SYSTEM_CONTRACT_H_
#define QUIB_TESTING_FILE_SYSTEM_CONTRACT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace quib {

// One file system under test with a new, empty folder in it, for one case. What the seam has no
// call for (a folder, a symbolic link) the scratch makes past it.
class ContractScratch {
 public:
  virtual ~ContractScratch() = default;
  virtual FileSystem& fs() = 0;
  // The folder, named as the layer takes names.
  virtual const std::string& folder() const = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  // A symbolic link at path holding target (relative to the link's folder); only on a system
  // whose row holds links.
  virtual void MakeLink(const std::string& path, const std::string& target) = 0;
};

// The in-memory double (testing/memory_file_system.h), its folder "scratch".
std::unique_ptr<ContractScratch> MemoryScratch();
// The process's real file system (RealFileSystem()), its folder a TemporaryFolder; folders and
// links made with std::filesystem. Read-only files are made writable again before the folder
// goes (Windows removes no read-only file).
std::unique_ptr<ContractScratch> DiskScratch();

// One row of the contract: a system, how to make its scratch, the cases it cannot hold, each by
// its name with the reason (which the skip reports), and the conditions it never meets (Means
// takes no number for them, not even ErrorOf's).
struct FileSystemContractRow {
  std::string system;
  std::function<std::unique_ptr<ContractScratch>()> make;
  std::map<std::string, std::string> cannot_hold = {};
  std::vector<FileCondition> never_met = {};
};
inline void PrintTo(const FileSystemContractRow& row, std::ostream* out) { *out << row.system; }

// The suite. Instantiate it once per implementation:
//   INSTANTIATE_TEST_SUITE_P(Memory, FileSystemContractTest,
//                            ::testing::Values(FileSystemContractRow{"memory", MemoryScratch}));
class FileSystemContractTest : public ::testing::TestWithParam<FileSystemContractRow> {
 protected:
  // Makes the scratch; skips the case, with the row's reason, when the row cannot hold it.
  void SetUp() override;

  FileSystem& fs() { return scratch_->fs(); }
  // name in the scratch folder.
  std::string At(const std::string& name) const;
  // Creates name (CreateNew) holding bytes, and closes it.
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes, unsigned mode = 0644);
  // name opened for reading and writing (OpenExisting); nullptr, and a failure, when it is not.
  std::unique_ptr<File> Open(const std::string& name);
  // What name holds, read through the layer; empty when it cannot be read.
  std::vector<std::uint8_t> Get(const std::string& name);
  // The names in the folder (ListFolder), sorted.
  std::vector<std::string> Names(const std::string& folder);
  // Whether status is the layer's error for condition.
  bool Means(const Status& status, FileCondition condition) {
    return !status.ok() && fs().Means(status.error, condition);
  }

  std::unique_ptr<ContractScratch> scratch_;
};

}  // namespace quib

#endif  // QUIB_TESTING_FILE_SYSTEM_CONTRACT_H_
