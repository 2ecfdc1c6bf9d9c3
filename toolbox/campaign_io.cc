#include "toolbox/campaign_io.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "builder/patch.h"

namespace quib {
namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

Status Failure(const std::string& what, const std::string& path, int code,
               const std::string& reason) {
  return Status::Error(code, "cannot " + what + " " + Quoted(path) + ": " + reason + " (error " +
                                 std::to_string(code) + ")");
}

Status Failure(const std::string& what, const std::string& path, const Status& s) {
  return Failure(what, path, s.code, s.message);
}

// Follows symbolic links from path to the file they name; a dangling link names its target.
std::string ResolveLinks(FileSystem& fs, std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::string target;
    if (!fs.ReadLink(path, &target).ok()) return path;
    if (target.empty()) return path;
    const std::string directory = DirectoryOf(path);
    if (target[0] != '/' && directory != ".") {
      target = (directory == "/" ? "/" : directory + "/") + target;
    }
    path = target;
  }
  return path;
}

}  // namespace

Status ReadWholeFile(FileSystem& fs, const std::string& path, std::vector<std::uint8_t>* data) {
  std::unique_ptr<File> file;
  bool missing = false;
  const Status opened = OpenExistingFile(fs, path, &file, &missing, OpenMode::kReadOnly);
  if (missing) return Status::Error(kInvalidInput, Quoted(path) + " not found");
  if (!opened.ok()) {
    return Status::Error(kErrorNotOpen, "cannot open " + Quoted(path) +
                                            " for reading: " + opened.message +
                                            " (error " + std::to_string(kErrorNotOpen) + ")");
  }

  auto fail = [&](const char* what, const Status& s) {
    file->Close();
    return Failure(what, path, s);
  };
  std::uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return fail("get the size of", s);
  // Every file the toolbox reads is far smaller; a larger one is not read into memory.
  constexpr std::uint64_t kLargest = 16 << 20;
  if (size > kLargest) {
    file->Close();
    return Status::Error(kInvalidInput, Quoted(path) + " is too large (" + std::to_string(size) +
                                            " bytes) to be a campaign or a game executable");
  }
  data->assign(size, 0);
  std::size_t got = 0;
  if (Status s = file->ReadAt(0, *data, &got); !s.ok()) return fail("read", s);
  if (got != size) {
    return fail("read", Status::Error(kErrorShortRead, "the file ended early"));
  }
  if (Status s = file->Close(); !s.ok()) return Failure("close", path, s);
  return Status::Ok();
}

Status ReadChallengeFile(FileSystem& fs, const std::string& path, ChallengeSet* set) {
  std::vector<std::uint8_t> data;
  if (Status s = ReadWholeFile(fs, path, &data); !s.ok()) return s;
  if (data.size() != kChallengeSetSize) {
    return Status::Error(kInvalidInput, Quoted(path) + " is not a challenge file: it holds " +
                                            std::to_string(data.size()) + " bytes, not " +
                                            std::to_string(kChallengeSetSize));
  }
  std::copy(data.begin(), data.end(), set->bytes.begin());
  return Status::Ok();
}

Status ReadGameExecutable(FileSystem& fs, const std::string& path,
                          std::vector<std::uint8_t>* exe) {
  if (Status s = ReadWholeFile(fs, path, exe); !s.ok()) return s;
  if (exe->size() != kGameExecutableSize) {
    return Status::Error(kInvalidInput, Quoted(path) + " is not the game executable: it holds " +
                                            std::to_string(exe->size()) + " bytes, not " +
                                            std::to_string(kGameExecutableSize));
  }
  return Status::Ok();
}

Status WriteWholeFile(FileSystem& fs, const std::string& path, ConstBytes data, bool replace) {
  const std::string target = ResolveLinks(fs, path);
  unsigned mode = fs.NewFileMode();
  FileInfo info;
  if (fs.Stat(target, &info).ok()) {
    if (info.is_directory) {
      return Failure("write", path, EISDIR, ErrnoText(EISDIR));
    }
    if (!info.is_regular) {
      return Status::Error(kInvalidInput, Quoted(path) + " is not a regular file");
    }
    if (!replace) {
      return Status::Error(kInvalidInput,
                           Quoted(path) + " exists; give --force to replace it");
    }
    // A file its owner made read-only stays as it is, though its folder would let a copy
    // replace it.
    std::unique_ptr<File> probe;
    if (Status s = fs.OpenExisting(target, &probe); !s.ok()) {
      return Failure("open", path, s.code, s.message + ", so it is not replaced");
    }
    probe->Close();
    mode = info.mode & 0777;
  }

  std::unique_ptr<File> file;
  std::string temporary;
  if (Status s = fs.CreateTemporary(target, mode, &temporary, &file); !s.ok()) {
    // A folder that is not there is the open failure 103, as for the other programs, and
    // keeps exit status 2 for what diff and check find.
    if (s.code == ENOENT || s.code == ENOTDIR) s.code = kErrorNotOpen;
    return Failure("create a file beside", path, s);
  }
  std::size_t put = 0;
  Status s = file->WriteAt(0, data, &put);
  if (s.ok() && put != data.size()) {
    s = Status::Error(kErrorShortWrite, "the write stopped short");
  }
  if (s.ok()) s = file->Sync();
  const Status closed = file->Close();
  if (s.ok()) s = closed;
  if (s.ok()) s = fs.Rename(temporary, target);
  if (!s.ok()) {
    fs.Remove(temporary);
    return Failure("write", path, s);
  }
  if (s = fs.SyncDirectory(DirectoryOf(target)); !s.ok()) {
    return Failure("flush the directory of", path, s);
  }
  return Status::Ok();
}

}  // namespace quib
