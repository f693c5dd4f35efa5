#pragma once
// Making room for windows that wait for a route: the wall's windows are taken off its list one at a time, the
// other users' first, and their routes freed, until the waiting windows find theirs. Only the windows whose
// routes the new roads then take are closed; every other one goes back to its place, its routes held again.
#include <functional>

#include "wall/wall_wnd_mgr.h"
#include "wall/wnd_scope.h"

struct INNER_ONLINE_USER_RESOURCE;
struct WallServices;

struct PreemptionRules {
  bool skipLocked = false;                 // a locked window is never taken (the move's rule)
  const WND_ID_SET* leaveOut = nullptr;    // windows that are not taken at all
};

// What the caller does while windows are taken.
struct PreemptionSteps {
  // After each window taken: searches again; true while windows still wait.
  std::function<bool()> retry;
  // At the end: the roads the waiting windows found.
  std::function<SPATH_ROAD_LIST()> newRoads;
};

// Takes windows that hold routes while waiting is true: the other users' in reverse list order, then the
// user's own in list order, leaving alone those whose owner outranks the user. The windows the new roads
// need go to needed; the others return to their places. True when a window was left alone for its owner.
// The caller holds the list's writer lock and the finder's critical section.
bool PreemptWndsForRoutes(const WallServices& services, CWallWndMgr& list, const INNER_ONLINE_USER_RESOURCE* user,
                          const PreemptionRules& rules, bool waiting, const PreemptionSteps& steps, SCOPE_LIST& needed);
