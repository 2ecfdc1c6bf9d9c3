// For tests on the real disk: a folder of the test's own under the system's temporary folder,
// made new for each test and removed with everything in it when the test ends.
#ifndef QUIB_TESTING_TEMPORARY_FOLDER_H_
#define QUIB_TESTING_TEMPORARY_FOLDER_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quib {

// TemporaryFolder folder("quib-save") makes a new, empty folder quib-save-XXXXXXXX (a name no
// other folder had) under std::filesystem::temp_directory_path() (TMPDIR on POSIX, the user's
// temporary folder on Windows and under Wine), open to its owner only. The destructor gives
// the owner back every permission on the folders inside (a test may have taken them) and
// removes the folder with all it holds; what cannot be removed is named on standard error.
// Made as a member of a test fixture, it outlives SetUp and TearDown.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix = "quib-test") {
    namespace fs = std::filesystem;
    std::random_device device;
    std::mt19937_64 random(
        (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[17];
      std::snprintf(suffix, sizeof suffix, "%016llx",
                    static_cast<unsigned long long>(random()));
      const fs::path candidate = base / (prefix + "-" + suffix);
      if (fs::create_directory(candidate)) {  // false: the name is taken, try another
        path_ = candidate;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
        return;
      }
    }
    throw std::runtime_error("no new temporary folder under " + Utf8(base));
  }
  ~TemporaryFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // A folder gets its permissions back before the walk goes into it; links are not followed.
    std::error_code walk;
    for (fs::recursive_directory_iterator entry(path_, walk), end; !walk && entry != end;
         entry.increment(walk)) {
      if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    std::error_code error;
    fs::remove_all(path_, error);
    if (error) std::fprintf(stderr, "cannot remove %s: %s\n", utf8().c_str(),
                            error.message().c_str());
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder's path as UTF-8 (the bytes themselves on POSIX).
  std::string utf8() const { return Utf8(path_); }

 private:
  static std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }

  std::filesystem::path path_;
};

}  // namespace quib

#endif  // QUIB_TESTING_TEMPORARY_FOLDER_H_
