// A closed console window keeps the unsaved edits: the way out's control handler, called with
// CTRL_CLOSE_EVENT as Windows calls it on a thread of its own when the window closes, writes
// FILE.save on the disk through the kept edits' hook and says so on standard error, then
// leaves the end to Windows. Wine sends no close event to a program whose window closes, so
// the handler is called here directly; a handler acts once, so this is the one test in its
// program that calls it.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/file_system.h"
#include "console/way_out.h"
#include "editor/kept_edits.h"
#include "testing/system_errors.h"
#include "testing/temporary_folder.h"

namespace quib {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool g_restored = false;
void Restore() { g_restored = true; }

TEST(CloseWindowTest, TheCloseEventKeepsTheUnsavedEditsAndNamesThemThenLeavesTheEndToWindows) {
  TemporaryFolder folder("quib-close");
  const std::filesystem::path file = folder.path() / "camp.chl";
  std::array<std::uint8_t, 15105> campaign;
  campaign.fill(0x41);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(campaign.data()), campaign.size());
  WatchForKeptEdits(RealFileSystem(), folder.utf8() + "\\camp.chl", campaign);
  SetWayOutHook(KeepEditsOnWayOut);
  SetWayOutRestore(Restore);
  campaign[100] = 0x42;  // an edit not saved

  // Standard error into a file for the line; the handler runs on a thread of its own.
  const std::filesystem::path said = folder.path() / "stderr.txt";
  const HANDLE error = CreateFileW(said.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(error, INVALID_HANDLE_VALUE);
  const HANDLE previous = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, error);
  int handled = -1;
  std::thread([&] { handled = OnConsoleControl(CTRL_CLOSE_EVENT); }).join();
  SetStdHandle(STD_ERROR_HANDLE, previous);
  CloseHandle(error);
  StopWatchingForKeptEdits();

  EXPECT_EQ(handled, FALSE);  // Windows' own handler ends the process
  EXPECT_TRUE(g_restored);    // the console given back before the line
  const std::string kept = ReadAll(folder.path() / "camp.chl.save");
  EXPECT_EQ(kept, std::string(reinterpret_cast<const char*>(campaign.data()), campaign.size()));
  EXPECT_EQ(ReadAll(said),
            "quibtask: the unsaved edits are in " + Quoted(folder.utf8() + "\\camp.chl.save") +
                "\n");
  EXPECT_EQ(static_cast<unsigned char>(ReadAll(file)[100]), 0x41);  // the file as it was
}

}  // namespace
}  // namespace quib
