// Inside the POSIX file layer (only base/*file_system.cc and the attribute files include this):
// a file's extended attributes by descriptor, where the system keeps them.
#ifndef QUIB_BASE_EXTENDED_ATTRIBUTES_H_
#define QUIB_BASE_EXTENDED_ATTRIBUTES_H_

#include <vector>

#include "base/file_system.h"
#include "base/status.h"

namespace quib {

// Every extended attribute of the open file fd (none, and Ok, where its file system keeps
// none); errors as errno values.
Status ReadExtendedAttributes(int fd, std::vector<FileAttribute>* attributes);
// Makes fd's extended attributes exactly these: the others removed, these set.
Status WriteExtendedAttributes(int fd, const std::vector<FileAttribute>& attributes);

}  // namespace quib

#endif  // QUIB_BASE_EXTENDED_ATTRIBUTES_H_
