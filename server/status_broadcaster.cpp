/*
 * Drops the broadcaster's entries and reference under separate locks, never held together.
 */
#include "server/status_broadcaster.h"

bool CSignalOnlineStatusBroadcaster::Clear() {
  {
    std::lock_guard guard(listLock_);
    entries_.clear();
  }
  std::lock_guard guard(referenceLock_);
  reference_.reset();
  return true;
}
