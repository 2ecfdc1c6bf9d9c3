#include "editor/screens.h"

namespace quib {

void EditCongratsText(Editor&) {}

}  // namespace quib
