#pragma once
// The steps of server initialisation and shut-down of the wall manager and its multi-device and preview walls.
#include "platform/paths.h"
#include "server/req_dispatcher.h"
#include "server/server_component.h"
#include "wall/mdevice_wall.h"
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
      CLORQReqDispatcher::Instance().SetWndRequestEngine(
          std::make_shared<CWallWndRequestEngine>(manager_, &CLORQSnapshotMgr::Instance()));
    }
    return result;
  }
  void Uninit() override { manager_.Uninit(); }

 private:
  CMultiWall& manager_;
};

// The multi-device wall registers its observers before the preview wall and the wall manager.
class CMDeviceWallStep : public IServerComponent {
 public:
  explicit CMDeviceWallStep(CMultiWall& manager = CMultiWall::Instance()) : manager_(manager) {}
  RESULT_PAIR Init() override { return manager_.MDeviceWall().Init(); }
  // The wall has no shut-down of its own.
  void Uninit() override {}

 private:
  CMultiWall& manager_;
};

// The preview wall comes up before the wall manager and goes down after it: its module is loaded from the
// work folder before the walls exist and unloaded once they are released.
class CPreviewWallStep : public IServerComponent {
 public:
  explicit CPreviewWallStep(CMultiWall& manager = CMultiWall::Instance()) : manager_(manager) {}
  RESULT_PAIR Init() override { return manager_.PreviewWall().Init(platform::WorkDir()); }
  void Uninit() override { manager_.PreviewWall().Uninit(); }

 private:
  CMultiWall& manager_;
};
