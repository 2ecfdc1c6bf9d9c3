#include "editor/screens.h"

namespace quib {

void EditCpuTeam(Editor&) {}

}  // namespace quib
