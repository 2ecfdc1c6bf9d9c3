// How a new campaign is made where the editor runs from a command line (POSIX and Windows):
// the toolbox's command.
#include "editor/frame.h"

namespace quib {

const char* NewCampaignWay() { return "quibchl new FILE.chl makes a new campaign"; }

}  // namespace quib
