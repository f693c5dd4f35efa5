#pragma once
// Puts the device layer under the window engine for the life of the object: the wall manager's services
// get the real controller and processor managers, and go back to the unbound ones when it ends, so that no
// service outlives what it points to.
#include "app/engine_controller_link.h"
#include "app/engine_processor_link.h"

class CMultiWall;

class CEngineDeviceLinks {
 public:
  CEngineDeviceLinks(CMultiWall& walls, CDeviceControllerMgr& controllers, CProcessorMgr& processors);
  ~CEngineDeviceLinks();
  CEngineDeviceLinks(const CEngineDeviceLinks&) = delete;
  CEngineDeviceLinks& operator=(const CEngineDeviceLinks&) = delete;

 private:
  CMultiWall& walls_;
  CEngineControllerLink controllers_;
  CEngineProcessorLink processors_;
};
