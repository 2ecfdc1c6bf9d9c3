// Any bytes and sizes as quibpatch's two files (and, now and then, its command line), through
// RunQuibpatch on an in-memory file layer. A run either installs the campaign exactly where the
// builder's map says, or prints its one refusal or stops on a file error with both files as
// they were.
//
// Input: byte 0 chooses (bit 0: the campaign's size from bytes 1..2, else 15105; bit 1: the
// executable's size from bytes 3..5, else 491805; bit 2: no qbst.exe; bit 3: no campaign file;
// bit 4: the command line from bytes 6..21); byte 6 seeds the executable's bytes; the rest,
// repeated, is the campaign.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "builder/quibpatch_run.h"
#include "testing/installed_bytes.h"
#include "testing/memory_file_system.h"
#include "tests/fuzz/require.h"

namespace {

using ByteVector = std::vector<std::uint8_t>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t campaign_size = (flags & 1) ? data[1] | (data[2] << 8) : 15105;
  const std::size_t exe_size =
      (flags & 2) ? (data[3] | (data[4] << 8) | (static_cast<std::size_t>(data[5]) << 16)) % 600000
                  : 491805;
  const bool has_exe = !(flags & 4);
  const bool has_campaign = !(flags & 8);
  std::vector<std::string> args = {"camp.chl"};
  const std::uint8_t* rest = data + 7;
  std::size_t rest_size = size - 7;
  if (flags & 16) {
    const std::size_t n = rest_size < 16 ? rest_size : 16;
    args = {std::string(reinterpret_cast<const char*>(rest), n)};
    rest += n;
    rest_size -= n;
  }
  ByteVector campaign(campaign_size);
  for (std::size_t i = 0; i < campaign_size && rest_size > 0; ++i) campaign[i] = rest[i % rest_size];
  ByteVector exe(exe_size);
  for (std::size_t i = 0; i < exe_size; ++i) exe[i] = static_cast<std::uint8_t>(i * 31 + data[6]);

  quib::MemoryFileSystem fs;
  if (has_campaign) fs.AddFile("camp.chl", campaign);
  if (has_exe) fs.AddFile("qbst.exe", exe);
  const std::vector<std::string> paths_before = fs.Paths();
  std::ostringstream out;
  const quib::Status status = quib::RunQuibpatch(fs, args, out);

  Require(fs.Paths() == paths_before, "a file was created or removed");
  if (flags & 16) {
    // Any command line: a refusal is one line, a success the four, a stop prints nothing.
    const quib::Request request = quib::RequestOf(quib::ArgumentWords(args));
    if (status.ok() && request != quib::Request::kFile) {
      // --help or --version: their text only, and nothing written.
      if (request == quib::Request::kVersion) {
        Require(out.str() == "quibpatch " + std::string(quib::Version()) + "\r\n", "the version line");
      } else {
        Require(out.str().starts_with("Usage : quibpatch [filename]\r\n"), "the help");
      }
      Require(fs.Contents("qbst.exe") == (has_exe ? exe : ByteVector{}), "help or version wrote");
    } else if (status.ok()) {
      Require(out.str() == "Challenge Mode Builder \r\nVarnick - February 1997\r\n\r\nAll Done!\r\n",
              "the lines of a success");
    } else if (status.is(quib::StatusKind::kRefusal)) {
      Require(out.str() == status.message + "\r\n", "a refusal is its one line");
      Require(fs.Contents("qbst.exe") == (has_exe ? exe : ByteVector{}), "refused, yet written");
    } else {
      Require(out.str().empty(), "a file error after output");
    }
    return 0;
  }

  // The command line names camp.chl: the outcome follows from the files alone.
  std::string refusal;
  if (!has_campaign) {
    refusal = "file camp.chl not found";
  } else if (campaign_size != 15105) {
    refusal = "Invalid .chl file";
  } else if (!has_exe) {
    refusal = "qbst.exe not found";
  } else if (exe_size != 491805) {
    refusal = "Invalid qbst.exe";
  }
  if (has_campaign) Require(fs.Contents("camp.chl") == campaign, "the campaign file changed");
  if (!refusal.empty()) {
    Require(status.is(quib::StatusKind::kRefusal) && status.message == refusal, "the refusal the files call for");
    Require(out.str() == refusal + "\r\n", "a refusal is its one line");
    if (has_exe) Require(fs.Contents("qbst.exe") == exe, "refused, yet the executable changed");
    return 0;
  }
  Require(status.ok(), "two good files not installed");
  Require(out.str() == "Challenge Mode Builder \r\nVarnick - February 1997\r\n\r\nAll Done!\r\n",
          "the lines of a success");
  Require(fs.Contents("qbst.exe") == quib::InstalledBytes(exe, campaign), "the executable after installing");
  return 0;
}
