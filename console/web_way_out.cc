// The way out in the browser: the one the user does not choose is leaving the page (closing
// the tab, a reload), which ends the module instance with it and never calls into it (the
// editor is suspended in its key wait then). The page keeps the unsaved edits itself, from
// the module's memory (editor/web_kept_edits.cc), so there is nothing to take or to hold.
#include "console/way_out.h"

namespace quib {

void TakeWaysOut() {}

void ReleaseWaysOut() {}

}  // namespace quib
