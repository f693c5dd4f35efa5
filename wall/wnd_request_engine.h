#pragma once
// The window engine's side of the window request entry: each wall's part of a request goes to the
// multi-device wall, the preview wall or the ordinary wall engine that owns the wall, and each request ends
// with a snapshot of the walls.
#include <memory>

#include "server/req_wnd_request.h"

class CMultiWall;
class CLORQSnapshotMgr;

class CWallWndRequestEngine : public IWndRequestEngine {
 public:
  // snapshots may be null (no snapshot is taken).
  CWallWndRequestEngine(CMultiWall& walls, CLORQSnapshotMgr* snapshots);

  RESULT_PAIR ExecMDeviceWndRequest(INNER_ONLINE_USER_RESOURCE* user, std::vector<INNER_CREATE_WND_PARAM>& windows,
                                    std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) override;
  bool IsPreviewModuleLoaded() override;
  RESULT_PAIR ExecPreviewWndRequest(INNER_ONLINE_USER_RESOURCE* user, std::vector<INNER_CREATE_WND_PARAM>& windows,
                                    std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) override;
  std::optional<RESULT_PAIR> OpenWallWnds(const std::string& wallId, INNER_ONLINE_USER_RESOURCE* user,
                                          std::vector<INNER_CREATE_WND_PARAM>& windows,
                                          std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) override;
  void TakeSnapshot() override;

 private:
  CMultiWall& walls_;
  CLORQSnapshotMgr* snapshots_;
};
