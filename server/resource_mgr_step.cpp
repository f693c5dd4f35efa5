/*
 * Drives the resource manager through start and shut-down.
 */
#include "server/resource_mgr_step.h"

RESULT_PAIR CResourceManagerStep::Init() {
  manager_.LoadProviders();
  if (!manager_.HasMainProvider()) return resmgr::Result(resmgr::kNoProvider);
  manager_.LoadIncompatibleApps();
  // Precedes the replay, so stored servers reach OnServersAdded too.
  manager_.RegisterServerObservers();
  manager_.ReplayStoredResources();
  return resmgr::Result(0);
}

void CResourceManagerStep::Uninit() { manager_.UnloadProviders(); }
