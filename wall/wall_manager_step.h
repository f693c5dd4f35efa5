#pragma once
// The wall manager's step of server initialisation and shut-down.
#include "platform/paths.h"
#include "server/req_dispatcher.h"
#include "server/server_component.h"
#include "wall/multi_wall.h"
#include "wall/preview_wall.h"
#include "wall/snapshot_mgr.h"
#include "wall/wnd_request_engine.h"

class CWallManagerStep : public IServerComponent {
 public:
  explicit CWallManagerStep(CMultiWall& manager = CMultiWall::Instance()) : manager_(manager) {}
  // The window request entry reaches the walls once they stand.
  RESULT_PAIR Init() override {
    const RESULT_PAIR result = manager_.Init();
    if (result.Succeeded()) {
      manager_.PreviewWall().Init(platform::WorkDir());
      CLORQReqDispatcher::Instance().SetWndRequestEngine(
          std::make_shared<CWallWndRequestEngine>(manager_, &CLORQSnapshotMgr::Instance()));
    }
    return result;
  }
  void Uninit() override {
    manager_.PreviewWall().Uninit();
    manager_.Uninit();
  }

 private:
  CMultiWall& manager_;
};
