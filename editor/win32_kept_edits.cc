// The kept edits written on Windows by a way out: a control event's handler runs on a thread
// of its own, not inside the interrupted code, so it writes through the file layer, and a
// lock keeps it from the watched campaign while the program's own thread changes it.
#include <windows.h>

#include "editor/kept_edits_writer.h"

namespace quib {
namespace {

SRWLOCK g_lock = SRWLOCK_INIT;

}  // namespace

void PrepareWayOutWriter() {}

void TellSaved(const WatchedCampaign&) {}

KeptEditsOutcome WriteKeptEditsOnWayOut(const WatchedCampaign& watched) {
  return WriteKeptEdits(watched);
}

WatchLock::WatchLock() { AcquireSRWLockExclusive(&g_lock); }
WatchLock::~WatchLock() { ReleaseSRWLockExclusive(&g_lock); }

}  // namespace quib
