#pragma once
// Puts the device layer under the window engine for the life of the object: the wall manager gets the
// given services with the real controller and processor managers and the display-unit library's binding,
// the signal-path finder asks the same processor manager and library, and the processor manager hands its
// plug-ins' reports to the wall manager's handlers. When it ends, the reports stop and the wall manager and
// the finder go back to their unbound services, so that no service outlives what it points to.
#include "app/engine_controller_link.h"
#include "app/engine_cube_link.h"
#include "app/engine_pro_msg_link.h"
#include "app/engine_processor_link.h"
#include "app/spath_device_links.h"

#include "wall/wall_services.h"

class CMultiWall;

class CEngineDeviceLinks {
 public:
  CEngineDeviceLinks(CMultiWall& walls, WallServices services, CDeviceControllerMgr& controllers,
                     CProcessorMgr& processors, CCubeSDKDll& cubeSdk);
  ~CEngineDeviceLinks();
  CEngineDeviceLinks(const CEngineDeviceLinks&) = delete;
  CEngineDeviceLinks& operator=(const CEngineDeviceLinks&) = delete;

 private:
  CMultiWall& walls_;
  CEngineControllerLink controllers_;
  CEngineProcessorLink processors_;
  CEngineCubeLink cubeSdk_;
  CProcessorMgr& processorMgr_;
  CEngineProMsgLink proMessages_;
  CSPathDeviceLinks finderDevices_;
};
