// The fixture of the tests on the real disk: the system's file layer and a folder of the
// test's own (temporary_folder.h), with the few helpers those tests share.
#ifndef QUIB_TESTING_DISK_FIXTURE_H_
#define QUIB_TESTING_DISK_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/file_system.h"
#include "testing/temporary_folder.h"

namespace quib {

// Each test gets a new, empty folder, removed with all it holds when the test ends.
class RealDiskTest : public ::testing::Test {
 protected:
  // The name in the folder as the layer takes names (UTF-8, '/' between folders).
  std::string Path(const std::string& name) const { return folder_.utf8() + "/" + name; }
  // Writes text to name in the folder, past the layer (created, or replaced).
  void Put(const std::string& name, const std::string& text = "bytes") const {
    std::ofstream(Native(name), std::ios::binary) << text;
  }
  // What name in the folder holds, read past the layer ("" when it cannot be read).
  std::string Get(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TemporaryFolder folder_{"quib-disk"};
  FileSystem& fs_ = RealFileSystem();

 private:
  std::filesystem::path Native(const std::string& name) const {
    return folder_.path() / std::u8string(name.begin(), name.end());
  }
};

}  // namespace quib

#endif  // QUIB_TESTING_DISK_FIXTURE_H_
