/*
 * Requests are forwarded to walls reached through a CMultiWall held by reference, which must
 * therefore outlive this object. Multi-device and preview requests go straight on with their
 * results untouched. An ordinary wall is first looked up by its id, and an unknown id is told
 * apart from a failed request by an empty optional instead of a result code.
 */
#include "wall/wnd_request_engine.h"

#include <shared_mutex>

#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/preview_wall.h"
#include "wall/snapshot_mgr.h"
#include "wall/wall.h"
#include "wall/wall_codes.h"

CWallWndRequestEngine::CWallWndRequestEngine(CMultiWall& walls, CLORQSnapshotMgr* snapshots)
    : walls_(walls), snapshots_(snapshots) {}

RESULT_PAIR CWallWndRequestEngine::ExecMDeviceWndRequest(INNER_ONLINE_USER_RESOURCE* user,
                                                         std::vector<INNER_CREATE_WND_PARAM>& windows,
                                                         std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) {
  return walls_.MDeviceWall().ExecWndRequest(user, windows, results);
}

bool CWallWndRequestEngine::IsPreviewModuleLoaded() { return walls_.PreviewWall().IsModuleLoaded(); }

RESULT_PAIR CWallWndRequestEngine::ExecPreviewWndRequest(INNER_ONLINE_USER_RESOURCE* user,
                                                         std::vector<INNER_CREATE_WND_PARAM>& windows,
                                                         std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) {
  return walls_.PreviewWall().ExecWndRequest(user, windows, results);
}

std::optional<RESULT_PAIR> CWallWndRequestEngine::OpenWallWnds(const std::string& wallId,
                                                               INNER_ONLINE_USER_RESOURCE* user,
                                                               std::vector<INNER_CREATE_WND_PARAM>& windows,
                                                               std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) {
  // The shared pointer keeps the wall alive during the call. It is declared before the lock, so it
  // is destroyed after it and the wall's mutex still exists when it is unlocked.
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallId);
  if (!wall) return std::nullopt;
  // Shared mode lets several requests work on one wall at once; only a holder of the exclusive
  // lock is kept out.
  std::shared_lock engine(wall->Lock());
  return wall->OpenWnds(windows, user, results);
}

void CWallWndRequestEngine::TakeSnapshot() {
  if (snapshots_) snapshots_->TakeSnapshot();
}
