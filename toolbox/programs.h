// Other programs as the toolbox starts them (git, for git-setup): an interface, so that tests
// hand in a double; the process's starts them through the process seam (base/process.h).
#ifndef QUIB_TOOLBOX_PROGRAMS_H_
#define QUIB_TOOLBOX_PROGRAMS_H_

#include <string>
#include <vector>

#include "base/status.h"

namespace quib {

class Programs {
 public:
  virtual ~Programs() = default;
  // Runs words[0] with words[1..] and waits for it, as RunProgram does: Ok when it ran, with
  // what it wrote to standard output and its exit status; a failure without context when it
  // could not be started.
  virtual Status Run(const std::vector<std::string>& words, std::string* output,
                     int* exit_status) = 0;
};

// The programs of this system, started by RunProgram.
Programs& ProcessPrograms();

}  // namespace quib

#endif  // QUIB_TOOLBOX_PROGRAMS_H_
