// The process in the browser: the page runs each program as a module instance with its
// arguments (bytes already), its standard output and error are the page's to show, and its
// standard input is whatever bytes the page gave it. There are no signals; the umask a new
// file's permission bits come from is set as the module starts (web_start.cc).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_status.h"
#include "base/process.h"
#include "base/whole_transfer.h"

namespace quib {
namespace {

Status WriteTo(int fd, std::string_view text) {
  if (text.empty()) return Status::Ok();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteWhole(std::span<const std::uint8_t>(bytes, text.size()),
                    [fd](std::span<const std::uint8_t> rest, std::size_t, std::size_t* put) {
                      const ssize_t n = ::write(fd, rest.data(), rest.size());
                      *put = n > 0 ? static_cast<std::size_t>(n) : 0;
                      return n < 0 ? Status::FromErrno(errno) : Status::Ok();
                    });
}

}  // namespace

// Nothing interrupts a module instance: the page ends it by leaving, as it ends the page.
InterruptNotice::InterruptNotice(std::string_view) {}
InterruptNotice::~InterruptNotice() = default;

std::vector<std::string> StartProgram(int argc, char** argv, ClosedPipe) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

Status ReadStandardInput(std::size_t limit, std::vector<std::uint8_t>* data) {
  data->clear();
  return ReadToEnd(limit,
                   [](std::span<std::uint8_t> into, std::size_t* got) {
                     const ssize_t n = ::read(0, into.data(), into.size());
                     *got = n > 0 ? static_cast<std::size_t>(n) : 0;
                     return n < 0 ? Status::FromErrno(errno) : Status::Ok();
                   },
                   data);
}

// As on POSIX, by fstat: the page catches the output, so it is never a file of the module.
Status StandardOutputInfo(FileInfo* info) {
  *info = FileInfo{};
  struct stat st;
  if (::fstat(1, &st) != 0) return Status::FromErrno(errno);
  DescribeStatus(st, info);
  return Status::Ok();
}

Status WriteStandardOutput(std::string_view text) { return WriteTo(1, text); }
Status WriteStandardError(std::string_view text) { return WriteTo(2, text); }

// A module instance starts no program.
Status RunProgram(const std::vector<std::string>&, std::string* output, int*) {
  output->clear();
  return Status::FromErrno(ENOSYS);
}

}  // namespace quib
