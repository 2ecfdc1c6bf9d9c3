// The file seam's contract (testing/file_system_contract.h) against the browser's file layer:
// the POSIX one over the module's in-memory file system, whose own answers differ in a few
// places, each said in the row.
#include "testing/file_system_contract.h"

namespace quib {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Browser, FileSystemContractTest,
    ::testing::Values(FileSystemContractRow{
        "the browser's file system",
        DiskScratch,
        {{"AFileOnTheWayIsNoFolder",
          "the browser's file system says a name under a file is not there (ENOENT) on open and "
          "create, where POSIX says ENOTDIR"},
         {"ReadLinkGivesTheTargetAsItWasWritten",
          "the browser's file system gives a relative target back made absolute from the "
          "link's folder (the same name, another spelling)"},
         {"OpeningALoopOfLinksIsTooManyLinks",
          "the browser's file system opens a loop of links as a name not there (ENOENT), "
          "where POSIX says ELOOP"}}}));

}  // namespace
}  // namespace quib
