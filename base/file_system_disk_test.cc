// The file seam's contract (testing/file_system_contract.h) against the POSIX layer on the real
// disk, and in the browser's build against the same layer over the module's in-memory file
// system; each case in a temporary folder of its own.
#include "testing/file_system_contract.h"

namespace quib {
namespace {

INSTANTIATE_TEST_SUITE_P(Disk, FileSystemContractTest,
                         ::testing::Values(FileSystemContractRow{"the real disk", DiskScratch}));

}  // namespace
}  // namespace quib
