#include "app/engine_server.h"

#include "devctrl/board_manager.h"
#include "devctrl/cube_sdk_dll.h"
#include "devctrl/device_controller_mgr.h"
#include "devctrl/processor_mgr.h"
#include "server/msg_broadcaster.h"
#include "server/req_dispatcher.h"
#include "spath/spath_finder.h"
#include "spath/spath_module.h"
#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/preview_wall.h"
#include "wall/unbound_services.h"

namespace {

// The window engine searches and occupies its routes in the signal-path graph.
WallServices RoutedWallServices(CSPathWallRoutes& routes) {
  WallServices services = UnboundWallServices();
  services.finder = &routes;
  services.routes = &routes;
  return services;
}

}  // namespace

// The controller manager comes first, so that it registers its observers before the others and the replay
// at the end of the start gives every matrix its controller; the board manager registers the boards it is
// handed the same way.
CEngineServer::CEngineServer()
    : deviceControllers_(CDeviceControllerMgr::Instance()),
      boardManager_(CZavQTX5000Mgr::Instance()),
      wallRoutes_(CSPathFinder::Instance(), SPathGetVistor()),
      deviceLinks_(CMultiWall::Instance(), RoutedWallServices(wallRoutes_), deviceControllers_,
                   CProcessorMgr::Instance(), CCubeSDKDll::Instance()),
      components_{deviceControllers_, pathFinder_,      multiDeviceWall_,
                  previewWall_,       wallManager_,     boardManager_,
                  resourceManager_,   CLORQReqDispatcher::Instance(), CLORQMsgBroadcaster::Instance()} {
  CMultiWall& walls = CMultiWall::Instance();
  boardManager_.SetDeviceWalls(&walls.MDeviceWall(), &walls.PreviewWall());
}

CEngineServer::~CEngineServer() { boardManager_.SetDeviceWalls(nullptr, nullptr); }
