// Every file operation of quibpatch made to fail once, transfers cut short, and the game
// executable swapped for another file between the checks and the copy: the exit status, the
// one error line, and the executable afterwards (its old campaign or the whole new one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builder/patch.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;
constexpr char kBanner[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n";
constexpr char kDone[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n\r\nAll Done!\r\n";

ByteVector Filled(std::size_t size, std::uint8_t seed) {
  ByteVector bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// The pieces in the order they are copied: (destination, size).
std::vector<std::pair<std::size_t, std::size_t>> Pieces() {
  std::vector<std::pair<std::size_t, std::size_t>> pieces = {{415688, 7425}};
  for (std::size_t m = 0; m < 25; ++m) pieces.push_back({483224 + 294 * m, 98});
  for (std::size_t m = 0; m < 25; ++m) {
    pieces.push_back({483164 + 294 * m, 60});
    pieces.push_back({483322 + 294 * m, 136});
  }
  pieces.push_back({411861, 330});
  return pieces;
}

enum class Exe { kOld, kNew };

struct Row {
  std::string op;       // the failing operation as the log names it
  int status;           // quibpatch's exit status
  std::string line;     // after "quibpatch: " on standard error
  std::string printed;  // standard output
  Exe exe;
};

// The failures each operation is made to fail with: the system's text and number.
struct Error {
  int error;
  std::string reason;
};
const Error kErrors[] = {{EIO, "Input/output error"},
                         {ENOSPC, "No space left on device"},
                         {EPERM, "Operation not permitted"},
                         {EMFILE, "Too many open files"}};

// The table by hand for one error: the checks, the whole read of the campaign and of the bytes
// under the pieces, the pieces, the flush, the two closes. An open failure is always 103.
std::vector<Row> Rows(const Error& e) {
  const int n = e.error;
  const std::string io = e.reason + " (error " + std::to_string(n) + ")";
  std::vector<Row> rows = {
      {"open camp.chl", 103, "cannot open 'camp.chl' for reading and writing: " + e.reason +
                             " (error 103)", "", Exe::kOld},
      {"size camp.chl", n, "cannot get the size of 'camp.chl': " + io, "", Exe::kOld},
      {"open qbst.exe", 103, "cannot open 'qbst.exe' for reading and writing: " + e.reason +
                             " (error 103)", "", Exe::kOld},
      {"size qbst.exe", n, "cannot get the size of 'qbst.exe': " + io, "", Exe::kOld},
      {"read camp.chl 0 15105", n, "cannot read 'camp.chl': " + io, "", Exe::kOld},
  };
  for (const auto& [at, size] : Pieces()) {
    const std::string where = std::to_string(at) + " " + std::to_string(size);
    rows.push_back({"read qbst.exe " + where, n,
                    "cannot read 'qbst.exe' at offset " + std::to_string(at) + ": " + io, "",
                    Exe::kOld});
  }
  bool first = true;
  for (const auto& [at, size] : Pieces()) {
    const std::string where = std::to_string(at) + " " + std::to_string(size);
    // The first piece failed before writing a byte: there is nothing to put back.
    rows.push_back({"write qbst.exe " + where, n,
                    "cannot write 'qbst.exe' at offset " + std::to_string(at) + ": " + io +
                        (first ? "" : "; its old contents were put back"),
                    kBanner, Exe::kOld});
    first = false;
  }
  rows.push_back({"sync qbst.exe", n, "cannot flush 'qbst.exe' to disk: " + io, kBanner, Exe::kNew});
  rows.push_back({"close camp.chl", n, "cannot close 'camp.chl': " + io, kBanner, Exe::kNew});
  rows.push_back({"close qbst.exe", n, "cannot close 'qbst.exe': " + io, kBanner, Exe::kNew});
  return rows;
}

class PatchFaultTest : public ::testing::Test {
 protected:
  PatchFaultTest() : chl_(Filled(15105, 1)), exe_(Filled(491805, 2)) {
    fs_.AddFile("camp.chl", chl_);
    fs_.AddFile("qbst.exe", exe_);
  }
  Status Run() { return RunPatch(fs_, {"camp.chl"}, out_); }

  MemoryFileSystem fs_;
  ByteVector chl_;
  ByteVector exe_;
  std::ostringstream out_;
};

// Every operation in turn fails once with each error; EPERM, numbered 1 like a refusal, is
// still a file error.
TEST(PatchFaultTableTest, EachOperationFailsOnce) {
  const ByteVector chl = Filled(15105, 1);
  const ByteVector exe = Filled(491805, 2);
  for (const Error& e : kErrors) {
    const std::vector<Row> rows = Rows(e);
    ASSERT_EQ(rows.size(), 5u + 77 + 77 + 3);
    for (std::size_t n = 1; n <= rows.size(); ++n) {
      const Row& row = rows[n - 1];
      SCOPED_TRACE(std::to_string(n) + ": " + row.op + ": " + e.reason);
      MemoryFileSystem fs;
      fs.AddFile("camp.chl", chl);
      fs.AddFile("qbst.exe", exe);
      fs.fault = [n, error = e.error, seen = std::size_t{0}](FileOp, const std::string&) mutable {
        return ++seen == n ? error : 0;
      };
      std::ostringstream out;
      const Status status = RunPatch(fs, {"camp.chl"}, out);
      ASSERT_GE(fs.log.size(), n);
      EXPECT_EQ(fs.log[n - 1], row.op);
      EXPECT_TRUE(status.is(StatusKind::kFileError));
      EXPECT_EQ(ExitStatus(status), row.status);
      EXPECT_EQ(status.message, row.line);
      EXPECT_EQ(out.str(), row.printed);
      EXPECT_EQ(fs.Contents("qbst.exe"), row.exe == Exe::kNew ? InstalledBytes(exe, chl) : exe);
      EXPECT_EQ(fs.Contents("camp.chl"), chl);
    }
  }
}

// A transfer that moves fewer bytes than asked is continued; only one that moves nothing stops
// the install (100 for a read, 101 for a write), and a write stopped that way is undone.
TEST_F(PatchFaultTest, ShortTransfers) {
  constexpr std::size_t kWhole = SIZE_MAX;
  const struct {
    const char* what;
    std::size_t reads;                // most bytes one read moves
    std::vector<std::size_t> writes;  // most bytes the n-th write moves; later ones: whole
    std::string line;                 // empty: installed
  } cases[] = {
      {"every transfer 1000 bytes", 1000, std::vector<std::size_t>(200, 1000), ""},
      {"every transfer 4096 bytes", 4096, std::vector<std::size_t>(200, 4096), ""},
      {"every transfer 1 byte", 1, std::vector<std::size_t>(15105, 1), ""},
      {"reads that move nothing", 0, {},
       "cannot read 'camp.chl': the file ended early (error 100)"},
      {"the first piece stops after 50 bytes", kWhole, {50, 0},
       "cannot write 'qbst.exe' at offset 415688: the write stopped short (error 101); its old "
       "contents were put back"},
      {"the third piece (mission 2's team) stops after 97 bytes", kWhole, {kWhole, kWhole, 97, 0},
       "cannot write 'qbst.exe' at offset 483518: the write stopped short (error 101); its old "
       "contents were put back"},
      {"the first piece moves nothing", kWhole, {0},
       "cannot write 'qbst.exe' at offset 415688: the write stopped short (error 101)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.AddFile("qbst.exe", exe_);
    fs_.log.clear();
    std::size_t writes = 0;
    fs_.fault = [&](FileOp op, const std::string&) {
      if (op == FileOp::kRead) fs_.max_transfer = c.reads;
      if (op == FileOp::kWrite) {
        fs_.max_transfer = writes < c.writes.size() ? c.writes[writes] : kWhole;
        ++writes;
      }
      return 0;
    };
    out_.str("");
    const Status status = Run();
    EXPECT_EQ(status.message, c.line);
    if (c.line.empty()) {
      EXPECT_TRUE(status.ok());
      EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
      EXPECT_EQ(out_.str(), kDone);
    } else {
      EXPECT_EQ(ExitStatus(status), c.reads == 0 ? 100 : 101);
      EXPECT_EQ(fs_.Contents("qbst.exe"), exe_);
      EXPECT_EQ(out_.str(), c.reads == 0 ? "" : kBanner);
    }
  }
}

TEST_F(PatchFaultTest, AnUndoThatFailsTooSaysSo) {
  // From the fifth piece on every write fails: the pieces written stay, and the line says so.
  int writes = 0;
  fs_.fault = [&](FileOp op, const std::string&) {
    return op == FileOp::kWrite && ++writes >= 5 ? EIO : 0;
  };
  const Status status = Run();
  EXPECT_EQ(ExitStatus(status), EIO);
  EXPECT_EQ(status.message,
            "cannot write 'qbst.exe' at offset 484106: Input/output error (error 5); its old "
            "contents could not be put back (error 5)");
}

// The real file layer, with one hook: at the first write into qbst.exe another file is put in
// its place under the same name (as a user or another program might do between the checks and
// the copy).
class SwappingFileSystem final : public FileSystem {
 public:
  class SwappingFile final : public File {
   public:
    SwappingFile(std::unique_ptr<File> file, SwappingFileSystem* fs, bool exe)
        : file_(std::move(file)), fs_(fs), exe_(exe) {}
    Status Size(std::uint64_t* size) override { return file_->Size(size); }
    Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* got) override {
      return file_->ReadAt(offset, out, got);
    }
    Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                   std::size_t* put) override {
      if (exe_ && !fs_->swapped_) {
        fs_->swapped_ = true;
        std::filesystem::rename("qbst.exe", "checked.exe");
        std::ofstream("qbst.exe", std::ios::binary) << "another file";
      }
      return file_->WriteAt(offset, data, put);
    }
    Status Truncate(std::uint64_t size) override { return file_->Truncate(size); }
    Status Sync() override { return file_->Sync(); }
    Status Close() override { return file_->Close(); }

   private:
    std::unique_ptr<File> file_;
    SwappingFileSystem* fs_;
    bool exe_;
  };

  Status OpenExisting(const std::string& path, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> real;
    if (Status s = RealFileSystem().OpenExisting(path, &real); !s.ok()) return s;
    *file = std::make_unique<SwappingFile>(std::move(real), this, path == "qbst.exe");
    return Status::Ok();
  }
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return RealFileSystem().OpenForReading(path, file);
  }
  Status CreateTemporary(const std::string& prefix, unsigned mode, std::string* path,
                         std::unique_ptr<File>* file) override {
    return RealFileSystem().CreateTemporary(prefix, mode, path, file);
  }
  Status Stat(const std::string& path, FileInfo* info) override {
    return RealFileSystem().Stat(path, info);
  }
  Status ReadLink(const std::string& path, std::string* target) override {
    return RealFileSystem().ReadLink(path, target);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    return RealFileSystem().Rename(from, to);
  }
  Status Remove(const std::string& path) override { return RealFileSystem().Remove(path); }
  Status SyncDirectory(const std::string& path) override {
    return RealFileSystem().SyncDirectory(path);
  }

  bool swapped_ = false;
};

ByteVector ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const ByteVector& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(PatchSwapTest, TheCopyGoesIntoTheFileThatWasCheckedNotOneSwappedIn) {
  char folder[] = "/tmp/quibpatch-swap-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const ByteVector chl = Filled(15105, 3);
  const ByteVector exe = Filled(491805, 4);
  WriteFile("camp.chl", chl);
  WriteFile("qbst.exe", exe);

  SwappingFileSystem fs;
  std::ostringstream out;
  const Status status = RunPatch(fs, {"camp.chl"}, out);
  EXPECT_TRUE(status.ok()) << status.message;
  EXPECT_TRUE(fs.swapped_);
  EXPECT_EQ(out.str(), kDone);
  EXPECT_EQ(ReadFile("checked.exe"), InstalledBytes(exe, chl));
  const std::string impostor = "another file";
  EXPECT_EQ(ReadFile("qbst.exe"), ByteVector(impostor.begin(), impostor.end()));

  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quib
