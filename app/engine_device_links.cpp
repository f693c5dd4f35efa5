/*
 * Connects the device managers to the window engine on construction and disconnects them on
 * destruction.
 */
#include "app/engine_device_links.h"

#include "wall/multi_wall.h"
#include "wall/unbound_services.h"

CEngineDeviceLinks::CEngineDeviceLinks(CMultiWall& walls, WallServices services, CDeviceControllerMgr& controllers,
                                       CProcessorMgr& processors, CCubeSDKDll& cubeSdk)
    : walls_(walls),
      controllers_(controllers),
      processors_(processors),
      cubeSdk_(cubeSdk),
      processorMgr_(processors),
      proMessages_(walls),
      finderDevices_(processors, cubeSdk) {
  // These three entries are replaced with links owned by this object; the caller's other services
  // pass through unchanged.
  services.controllers = &controllers_;
  services.processors = &processors_;
  services.cubeSdk = &cubeSdk_;
  walls_.SetServices(services);
  processorMgr_.SetMsgReceiver(&proMessages_);
}

CEngineDeviceLinks::~CEngineDeviceLinks() {
  // The destructor body runs before the members are destroyed, so the links are still alive while
  // they are being detached.
  processorMgr_.SetMsgReceiver(nullptr);
  walls_.SetServices(UnboundWallServices());
}
