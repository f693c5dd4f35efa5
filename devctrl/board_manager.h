#pragma once
// The processor-board manager: keeps the processor boards of model "ZAV-QTX5000" (multi-devices and DVS
// devices) registered with the processor manager under an access text built from their resources, and
// asks the multi-device wall and the preview wall to close the windows of boards that were deleted or whose
// screen layout changed. Safe from any thread (the main thread and the plan worker call it at once).
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/lorq_resource.h"
#include "core/singleton.h"
#include "server/server_component.h"

class CLORQResourceMgr;
class CProcessorMgr;
struct LORQ_DEVICE_RESOURCE;

inline constexpr const char* kProcessorBoardModel = "ZAV-QTX5000";

// A wall that shows devices' windows (the multi-device wall, the preview wall), as the board manager
// reaches it from below the window engine.
class IDeviceWndCloser {
 public:
  virtual ~IDeviceWndCloser() = default;
  // Closes every window of the wall that uses one of the devices (OIDs).
  virtual void CloseDeviceWnds(const std::set<std::string>& deviceOids) = 0;
};

// How the processor plug-in reaches a board and which inputs it shows:
//   DVS (0x1003): model "://" [host of the extra "url"]; any other type: the control string;
//   then, with an extra "N-Screen": "/row-screen=g&column-screen=g&channel=mask", where N-Screen 1 gives grid 1
//   (input 1), 9 grid 3 (inputs 1-9), any other grid 2 (inputs 1-4); inputs 1-4 and those of "list-inport"
//   ("5,6") make the mask, cut to the grid's inputs. channelCount: the grid's inputs, 4 without "N-Screen".
void BuildChannelUrl(const LORQ_DEVICE_RESOURCE& device, std::string& access, std::int32_t& channelCount);

class CZavQTX5000Mgr : public CSingleton<CZavQTX5000Mgr>, public IServerComponent {
 public:
  struct BOARD {
    std::string access;
    std::int32_t channelCount = 0;
    friend bool operator==(const BOARD&, const BOARD&) = default;
  };

  CZavQTX5000Mgr();  // the process uses Instance(): the process's resource and processor managers
  // processors null: CProcessorMgr::Instance(), taken at first use.
  CZavQTX5000Mgr(CLORQResourceMgr& resources, CProcessorMgr* processors);

  // Registers the add, change and delete observers of DVS devices (0x1003) and multi-devices (0x1002).
  // {0, 0}.
  RESULT_PAIR Init() override;
  // The observers stay; nothing to take down.
  void Uninit() override {}

  // The walls whose device windows are closed; null for a wall that does not exist. They must outlive
  // their registration.
  void SetDeviceWalls(IDeviceWndCloser* multiDeviceWall, IDeviceWndCloser* previewWall);

  // Additions and changes: boards are registered when their access text is new or changed (any case);
  // boards whose channel count changed have their windows closed.
  void OnResourcesModified(const LORQ_RESOURCE_LIST& resources);
  // Boards are removed from the processor manager and their windows closed.
  void OnResourcesDeleted(const LORQ_RESOURCE_LIST& resources);

  // Board OID -> what it was registered with.
  std::map<std::string, BOARD> Boards() const;

 private:
  CProcessorMgr& Processors();
  void NotifyWalls(const std::set<std::string>& oids);

  CLORQResourceMgr& resources_;
  CProcessorMgr* processors_;

  // Held across the calls into the processor manager (board manager first, processor manager second).
  mutable std::mutex lock_;
  std::map<std::string, BOARD> boards_;

  std::mutex wallsLock_;
  IDeviceWndCloser* multiDeviceWall_ = nullptr;
  IDeviceWndCloser* previewWall_ = nullptr;
};
