// The browser's module as it starts, before main and before anything the page calls without
// main: a new file gets rw-r--r-- as on a usual system. The module's own umask (0777) would give
// it no permission at all, and the next open of it would fail. Linked whole into every program
// (base/CMakeLists.txt), since nothing calls into it.
#include <sys/stat.h>

namespace quib {
namespace {

[[maybe_unused]] const mode_t kEarlierMask = ::umask(022);

}  // namespace
}  // namespace quib
