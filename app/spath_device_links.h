#pragma once
// The device layer as the signal-path finder asks it, registered for the life of the object: the processor
// manager binds the processors the finder describes and reports their channel counts, and the display-unit
// library tells how many links a unit's input or loop output needs. Without it the finder would build on
// the answers of a layer without processors and units.
#include "spath/device_services.h"

class CProcessorMgr;
class CCubeSDKDll;

class CSPathDeviceLinks : public ISPathProcessorMgr, public ISPathCubeLibrary {
 public:
  CSPathDeviceLinks(CProcessorMgr& processors, CCubeSDKDll& cubeSdk);
  ~CSPathDeviceLinks() override;
  CSPathDeviceLinks(const CSPathDeviceLinks&) = delete;
  CSPathDeviceLinks& operator=(const CSPathDeviceLinks&) = delete;

  RESULT_PAIR AddProcessor(const std::string& model, const std::string& name, const std::string& control) override;
  void RemoveProcessor(const std::string& name) override;
  std::int32_t GetChannelCounts(const std::string& name, std::int32_t port) override;
  // The library's link count, 1 when it fills nothing (offline-debug among others).
  std::int32_t GetCubeResolutionInfo(const std::string& unit, std::int32_t flag, std::uint8_t channel) override;

 private:
  CProcessorMgr& processors_;
  CCubeSDKDll& cubeSdk_;
};
