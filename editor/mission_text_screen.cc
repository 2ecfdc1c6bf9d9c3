#include "editor/screens.h"

namespace quib {

void EditMissionText(Editor&) {}

}  // namespace quib
