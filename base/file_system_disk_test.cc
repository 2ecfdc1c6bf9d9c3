// The file seam's contract (testing/file_system_contract.h) against the POSIX layer on the real
// disk, each case in a temporary folder of its own. (The browser's row: web_file_system_test.cc.)
#include "testing/file_system_contract.h"

namespace quib {
namespace {

INSTANTIATE_TEST_SUITE_P(Disk, FileSystemContractTest,
                         ::testing::Values(FileSystemContractRow{"POSIX", DiskScratch}));

}  // namespace
}  // namespace quib
