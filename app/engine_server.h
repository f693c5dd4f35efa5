#pragma once
// The program's server components, assembled for server initialisation and shut-down: the real device
// layer and signal-path finder under the window engine. The links into the window engine hold for the
// life of the object, which must outlast shut-down.
#include "app/engine_device_links.h"
#include "server/resource_mgr_step.h"
#include "server/server_component.h"
#include "server/server_init.h"
#include "spath/finder_component.h"
#include "spath/wall_route_finder.h"
#include "wall/wall_manager_step.h"

class CZavQTX5000Mgr;

class CEngineServer {
 public:
  // The board manager closes the multi-device and preview walls' windows of changed boards while this lives.
  CEngineServer();
  ~CEngineServer();
  CEngineServer(const CEngineServer&) = delete;
  CEngineServer& operator=(const CEngineServer&) = delete;

  // In the order of initialisation, as ServerInit and ServerUninit take them.
  const ServerComponents& Components() const { return components_; }

 private:
  // Built first, as their first use also orders their destruction at exit.
  CDeviceControllerMgr& deviceControllers_;
  CZavQTX5000Mgr& boardManager_;
  CMDeviceWallStep multiDeviceWall_;
  CPreviewWallStep previewWall_;
  CSPathWallRoutes wallRoutes_;
  const CEngineDeviceLinks deviceLinks_;
  // The finder builds its graph from the resource notifications at the end of the start.
  CSPathFinderComponent pathFinder_;
  CWallManagerStep wallManager_;
  CResourceManagerStep resourceManager_;
  const ServerComponents components_;
};
