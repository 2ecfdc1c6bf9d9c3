#include "editor/screens.h"

namespace quib {

void EditGeneralOptions(Editor&) {}

}  // namespace quib
