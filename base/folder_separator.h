// Whether '\' separates folders: the one rule of this system's names that the escaped text
// and the file layer both follow, kept below both so that neither includes the other.
#ifndef QUIB_BASE_FOLDER_SEPARATOR_H_
#define QUIB_BASE_FOLDER_SEPARATOR_H_

namespace quib {

// Whether '\' separates the folders of a name, as on Windows (where no name holds one). The
// system's file layer answers it (posix_file_system.cc, win32_file_system.cc).
bool BackslashSeparatesFolders();

}  // namespace quib

#endif  // QUIB_BASE_FOLDER_SEPARATOR_H_
