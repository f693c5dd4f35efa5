#pragma once
// Hands the processor plug-ins' reports to the window engine. The device layer's handler table reaches the
// wall engines that show the reporting device, the multi-device wall and the snapshot manager through this
// link; the program installs it with the processor manager for as long as the engine runs.
#include <memory>
#include <string>
#include <vector>

#include "devctrl/pro_msg_handlers.h"

class CMultiWall;

class CEngineProMsgLink : public IProMsgWallManager {
 public:
  // Fills the handler table (the walls' handlers, the event report).
  explicit CEngineProMsgLink(CMultiWall& walls, IProMsgReport& report = AlarmEventReport());
  CEngineProMsgLink(const CEngineProMsgLink&) = delete;
  CEngineProMsgLink& operator=(const CEngineProMsgLink&) = delete;

  CProMsgHandlerTable& ProMsgHandlers() override { return handlers_; }
  std::vector<std::shared_ptr<IProMsgWall>> CollectWallsByDevice(const std::string& device) override;
  IProMsgMDeviceWall& MDeviceWall() override { return *mdevice_; }
  void OnSnapshotDone(const std::string& device) override;

 private:
  CMultiWall& walls_;
  CProMsgHandlerTable handlers_;
  std::unique_ptr<IProMsgMDeviceWall> mdevice_;
};
