#include "editor/screens.h"

namespace quib {

void EditWeapons(Editor&) {}

}  // namespace quib
