// Every file operation of quibpatch made to fail once, transfers cut short, and the game
// executable swapped for another file between the checks and the copy: the exit status, the
// one error line, and the executable afterwards (its old campaign or the whole new one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builder/quibpatch_run.h"
#include "testing/byte_patterns.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "testing/memory_quibpatch_streams.h"
#include "testing/system_errors.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

using ByteVector = std::vector<std::uint8_t>;
constexpr char kBanner[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n";
constexpr char kDone[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n\r\nAll Done!\r\n";


// The three regions in executable order: (offset, size).
const std::pair<std::size_t, std::size_t> kRegions[] = {{411861, 330}, {415688, 7425},
                                                        {483164, 7350}};

enum class Exe { kOld, kNew };

struct Row {
  Row(std::string o, int s, std::string l, std::string p, Exe e, bool left = false)
      : op(std::move(o)), status(s), line(std::move(l)), printed(std::move(p)), exe(e),
        record_left(left) {}
  std::string op;       // the failing operation as the log names it
  int status;           // quibpatch's exit status
  std::string line;     // the error's line; empty for a run that installs
  std::string printed;  // standard output
  Exe exe;
  bool record_left;     // qbst.exe.undo still there afterwards
  std::string note;     // the one note on standard error, if any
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

// The table by hand for one error: the look-ups (a failing one is taken for an entry that is
// there, and the open then tells), the checks, the lock, the reads, the undo record, the
// regions, the flush, the removal of the record, the two closes (the game's, then the
// campaign's). The campaign is read under a shared lock. An open failure is always 103. Where
// the record cannot be made for want of room or permission (ENOSPC, EPERM), the install goes
// on in place without one and says so.
std::vector<Row> Rows(const Error& e) {
  const int n = e.error;
  const std::string reason = OnThisSystem(e.reason);
  const std::string io = reason + " (error " + std::to_string(n) + ")";
  const bool without_record = n == ENOSPC || n == EPERM;
  const Row installs = {"", 0, "", kDone, Exe::kNew};
  auto with_op = [](Row row, std::string op) {
    row.op = std::move(op);
    return row;
  };
  std::vector<Row> rows = {
      with_op(installs, "readlink qbst.exe"),
      with_op(installs, "readlink qbst.exe"),
      with_op(installs, "readlink qbst.exe.undo"),
      {"open-read camp.chl", 103, "cannot open 'camp.chl' for reading: " + reason + " (error 103)",
       "", Exe::kOld},
      {"size camp.chl", n, "cannot get the size of 'camp.chl': " + io, "", Exe::kOld},
      with_op(installs, "readlink qbst.exe"),
      {"open qbst.exe", 103,
       "cannot open 'qbst.exe' for reading and writing: " + reason + " (error 103)", "", Exe::kOld},
      {"size qbst.exe", n, "cannot get the size of 'qbst.exe': " + io, "", Exe::kOld},
      {"lock qbst.exe", n, "cannot lock 'qbst.exe': " + io, "", Exe::kOld},
      {"readlink qbst.exe.undo", n, "cannot look up 'qbst.exe.undo': " + io, "", Exe::kOld},
      {"info qbst.exe", n, "cannot look up 'qbst.exe': " + io, "", Exe::kOld},
      // A shared lock that cannot be taken for another reason than a lock held elsewhere
      // is gone without (the locks are advisory); a failed release costs nothing.
      with_op(installs, "lock-shared camp.chl"),
      {"read camp.chl 0 15105", n, "cannot read 'camp.chl': " + io, "", Exe::kOld},
      with_op(installs, "unlock camp.chl"),
  };
  // The game, read through in pieces of 64 KB.
  for (std::size_t at = 0; at < 491805; at += 65536) {
    rows.push_back({"read qbst.exe " + std::to_string(at) + " " +
                        std::to_string(std::min<std::size_t>(65536, 491805 - at)),
                    n, "cannot read 'qbst.exe': " + io, "", Exe::kOld});
  }
  const std::pair<std::string, std::string> record_steps[] = {
      {"create-new qbst.exe.undo", "cannot create the undo record 'qbst.exe.undo': "},
      {"write qbst.exe.undo 0 30234", "cannot write the undo record 'qbst.exe.undo': "},
      {"sync qbst.exe.undo", "cannot flush the undo record 'qbst.exe.undo' to disk: "},
      {"close qbst.exe.undo", "cannot close the undo record 'qbst.exe.undo': "},
      {"syncdir .", "cannot flush the folder of 'qbst.exe.undo': "},
  };
  for (const auto& [op, line] : record_steps) {
    if (without_record) {
      Row row = with_op(installs, op);
      row.note = line + io + "; installing in place without it: a failed write is still "
                 "undone, but a kill or a power cut now could leave a mix";
      rows.push_back(row);
    } else {
      rows.push_back({op, n, line + io, kBanner, Exe::kOld});
    }
  }
  bool first = true;
  for (const auto& [at, size] : kRegions) {
    // The first region failed before writing a byte: there is nothing to put back.
    rows.push_back({"write qbst.exe " + std::to_string(at) + " " + std::to_string(size), n,
                    "cannot write 'qbst.exe' at offset " + std::to_string(at) + ": " + io +
                        (first ? "" : "; its old contents were put back"),
                    kBanner, Exe::kOld});
    first = false;
  }
  rows.push_back({"sync qbst.exe", n,
                  "cannot flush 'qbst.exe' to disk: " + io +
                      "; the undo record 'qbst.exe.undo' is kept for the next install",
                  kBanner, Exe::kNew, true});
  Row removal = with_op(installs, "remove qbst.exe.undo");
  removal.record_left = true;
  removal.note = "cannot remove the undo record 'qbst.exe.undo': " + io +
                 "; the next install removes it";
  rows.push_back(removal);
  rows.push_back({"close qbst.exe", n, "cannot close 'qbst.exe': " + io, kBanner, Exe::kNew});
  rows.push_back({"close camp.chl", n, "cannot close 'camp.chl': " + io, kBanner, Exe::kNew});
  return rows;
}

class PatchFaultTest : public ::testing::Test {
 protected:
  PatchFaultTest() : chl_(Pattern(15105, 1, 7)), exe_(Pattern(491805, 2, 7)) {
    fs_.AddFile("camp.chl", chl_);
    fs_.AddFile("qbst.exe", exe_);
  }
  Status Run() {
    streams_ = MemoryQuibpatchStreams();
    return RunQuibpatch(fs_, {"camp.chl"}, streams_);
  }

  MemoryFileSystem fs_;
  ByteVector chl_;
  ByteVector exe_;
  MemoryQuibpatchStreams streams_;
};

// Every operation in turn fails once with each error; EPERM, numbered 1 like a refusal, is
// still a file error.
TEST(PatchFaultTableTest, EachOperationFailsOnce) {
  const ByteVector chl = Pattern(15105, 1, 7);
  const ByteVector exe = Pattern(491805, 2, 7);
  for (const Error& e : kErrors) {
    const std::vector<Row> rows = Rows(e);
    ASSERT_EQ(rows.size(), 14u + 8 + 5 + 3 + 4);
    for (std::size_t n = 1; n <= rows.size(); ++n) {
      const Row& row = rows[n - 1];
      SCOPED_TRACE(std::to_string(n) + ": " + row.op + ": " + e.reason);
      MemoryFileSystem fs;
      fs.AddFile("camp.chl", chl);
      fs.AddFile("qbst.exe", exe);
      fs.fault = [n, error = e.error, seen = std::size_t{0}](FileOp, const std::string&) mutable {
        return ++seen == n ? error : 0;
      };
      MemoryQuibpatchStreams streams;
      const Status status = RunQuibpatch(fs, {"camp.chl"}, streams);
      ASSERT_GE(fs.log.size(), n);
      EXPECT_EQ(fs.log[n - 1], row.op);
      EXPECT_EQ(ExitStatus(status), row.status);
      EXPECT_EQ(status.message, row.line);
      EXPECT_EQ(status.is(StatusKind::kFileError), row.status != 0);
      EXPECT_EQ(streams.out, row.printed);
      EXPECT_EQ(streams.notes,
                row.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.note});
      EXPECT_EQ(fs.Contents("qbst.exe"), row.exe == Exe::kNew ? InstalledBytes(exe, chl) : exe);
      EXPECT_EQ(fs.Contents("camp.chl"), chl);
      EXPECT_EQ(fs.Exists("qbst.exe.undo"), row.record_left);
      EXPECT_FALSE(fs.Locked("qbst.exe"));
    }
  }
}

// A transfer that moves fewer bytes than asked is continued; only one that moves nothing stops
// it (100 for a read, 101 for a write). A region stopped that way is undone; a record stopped
// that way is as a record with no room: the install goes on in place.
TEST_F(PatchFaultTest, ShortTransfers) {
  constexpr std::size_t kWhole = SIZE_MAX;
  const std::string without_record =
      "cannot write the undo record 'qbst.exe.undo': the write stopped short (error 101); "
      "installing in place without it: a failed write is still undone, but a kill or a power "
      "cut now could leave a mix";
  const struct {
    const char* what;
    std::size_t reads;                // most bytes one read moves
    std::vector<std::size_t> writes;  // most bytes the n-th write moves; later ones: whole
    std::string line;                 // empty: installed
    std::string note;
  } cases[] = {
      {"every transfer 1000 bytes", 1000, std::vector<std::size_t>(200, 1000), "", ""},
      {"every transfer 4096 bytes", 4096, std::vector<std::size_t>(200, 4096), "", ""},
      {"every transfer 1 byte", 1, std::vector<std::size_t>(50000, 1), "", ""},
      {"reads that move nothing", 0, {},
       "cannot read 'camp.chl': the file ended early (error 100)", ""},
      {"the record stops after 50 bytes", kWhole, {50, 0}, "", without_record},
      {"the first region stops after 50 bytes", kWhole, {kWhole, 50, 0},
       "cannot write 'qbst.exe' at offset 411861: the write stopped short (error 101); its old "
       "contents were put back", ""},
      {"the mission blocks stop after 97 bytes", kWhole, {kWhole, kWhole, kWhole, 97, 0},
       "cannot write 'qbst.exe' at offset 483164: the write stopped short (error 101); its old "
       "contents were put back", ""},
      {"the first region moves nothing", kWhole, {kWhole, 0},
       "cannot write 'qbst.exe' at offset 411861: the write stopped short (error 101)", ""},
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
    const Status status = Run();
    EXPECT_EQ(status.message, OnThisSystem(c.line));
    EXPECT_EQ(streams_.notes,
              c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
    EXPECT_FALSE(fs_.Exists("qbst.exe.undo"));
    if (c.line.empty()) {
      EXPECT_TRUE(status.ok());
      EXPECT_EQ(fs_.Contents("qbst.exe"), InstalledBytes(exe_, chl_));
      EXPECT_EQ(streams_.out, kDone);
    } else {
      EXPECT_EQ(ExitStatus(status), c.reads == 0 ? 100 : 101);
      EXPECT_EQ(fs_.Contents("qbst.exe"), exe_);
      EXPECT_EQ(streams_.out, c.reads == 0 ? "" : kBanner);
    }
  }
}

TEST_F(PatchFaultTest, AnUndoThatFailsTooSaysSoAndTheNextRunPutsTheOldBytesBack) {
  // From the third write on (the record, Congrats, then Texts) every write fails: Congrats
  // stays new, the record stays, and the line says so.
  int writes = 0;
  fs_.fault = [&](FileOp op, const std::string&) {
    return op == FileOp::kWrite && ++writes >= 3 ? EIO : 0;
  };
  Status status = Run();
  EXPECT_EQ(ExitStatus(status), EIO);
  EXPECT_EQ(status.message,
            OnThisSystem("cannot write 'qbst.exe' at offset 415688: Input/output error (error 5); "
                         "its old contents could not be put back (error 5); the next install "
                         "puts them back from 'qbst.exe.undo'"));
  ASSERT_TRUE(fs_.Exists("qbst.exe.undo"));
  ByteVector mixed = exe_;
  const ByteVector installed = InstalledBytes(exe_, chl_);
  std::copy_n(installed.begin() + 411861, 330, mixed.begin() + 411861);
  EXPECT_EQ(fs_.Contents("qbst.exe"), mixed);

  // The next run, given a campaign it refuses, first puts the game back as it was.
  fs_.fault = nullptr;
  fs_.AddFile("short.chl", ByteVector(100, 1));
  streams_ = MemoryQuibpatchStreams();
  status = RunQuibpatch(fs_, {"short.chl"}, streams_);
  EXPECT_EQ(streams_.out, "Invalid .chl file\r\n");
  EXPECT_EQ(streams_.notes,
            (std::vector<std::string>{
                "an install into 'qbst.exe' was interrupted part way: put back the campaign it "
                "held before, from its undo record 'qbst.exe.undo'",
                "'short.chl' holds 100 bytes; a challenge file holds 15105"}));
  EXPECT_EQ(fs_.Contents("qbst.exe"), exe_);
  EXPECT_FALSE(fs_.Exists("qbst.exe.undo"));
}

// On a full disk an in-place write can fail without changing a byte: the put-back failing too
// is then no reason to say the old contents are lost. They are read and found in place.
TEST_F(PatchFaultTest, OldBytesFoundInPlaceAreNotReportedLost) {
  ByteVector chl = chl_;
  // The campaign's congratulations are those the game holds: writing them changes nothing.
  std::copy_n(exe_.begin() + 411861, 330, chl.begin() + 14775);
  fs_.AddFile("camp.chl", chl);
  int writes = 0;
  fs_.fault = [&](FileOp op, const std::string&) {
    return op == FileOp::kWrite && ++writes >= 3 ? ENOSPC : 0;
  };
  const Status status = Run();
  EXPECT_EQ(status.message,
            OnThisSystem("cannot write 'qbst.exe' at offset 415688: No space left on device "
                         "(error 28); its old contents are in place"));
  EXPECT_EQ(fs_.Contents("qbst.exe"), exe_);
  EXPECT_FALSE(fs_.Exists("qbst.exe.undo"));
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
    Status Lock(bool wait) override { return file_->Lock(wait); }
    Status Info(FileInfo* info) override { return file_->Info(info); }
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
  Status CreateNew(const std::string& path, unsigned mode, std::unique_ptr<File>* file) override {
    return RealFileSystem().CreateNew(path, mode, file);
  }
  Status ListFolder(const std::string& path, std::vector<std::string>* names) override {
    return RealFileSystem().ListFolder(path, names);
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
  Status SyncFolder(const std::string& path) override {
    return RealFileSystem().SyncFolder(path);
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
  const TemporaryFolder folder("quibpatch-swap");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const ByteVector chl = Pattern(15105, 3, 7);
  const ByteVector exe = Pattern(491805, 4, 7);
  WriteFile("camp.chl", chl);
  WriteFile("qbst.exe", exe);

  SwappingFileSystem fs;
  MemoryQuibpatchStreams streams;
  const Status status = RunQuibpatch(fs, {"camp.chl"}, streams);
  EXPECT_TRUE(status.ok()) << status.message;
  EXPECT_TRUE(fs.swapped_);
  EXPECT_EQ(streams.out, kDone);
  EXPECT_EQ(ReadFile("checked.exe"), InstalledBytes(exe, chl));
  const std::string impostor = "another file";
  EXPECT_EQ(ReadFile("qbst.exe"), ByteVector(impostor.begin(), impostor.end()));

  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace quib
