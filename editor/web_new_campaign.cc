// How a new campaign is made where the editor runs in the browser's page: its New button
// (web/index.html.in), as no command line is there.
#include "editor/frame.h"

namespace quib {

const char* NewCampaignWay() { return "the page's New button makes a new campaign"; }

}  // namespace quib
