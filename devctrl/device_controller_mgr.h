#pragma once
// The device-controller manager: one controller per switching device (matrix, decollator, processor),
// chosen by the device's model when the device is added, re-attached when it changes, dropped when it is
// deleted; it carries the wall engine's switch and release requests to the controllers.
//
// Choice: the maker's EP processors ("Morvane Zav5500EP", which is also registered with the processor
// manager, and any other "Morvane Zav5..." but "Morvane Zav500", in any case) get a CQueltEPController;
// other processors get none; every other device gets a controller from the plug-in of its model, else from
// the default plug-in (the built-in matrix-script controller), else a CErrorController. A device keeps the
// controller it first received for as long as it exists.
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "core/singleton.h"
#include "devctrl/device_controller.h"
#include "devctrl/devctrl_host.h"
#include "server/incompatible_apps.h"
#include "server/resource_mgr.h"
#include "server/server_component.h"

class CErrorController;
class CProcessorMgr;
namespace platform {
class DynamicLibrary;
}

inline constexpr const char* kEpProcessorModel = "Morvane Zav5500EP";
inline constexpr const char* kEpModelFamily = "Morvane Zav5";
inline constexpr const char* kNotEpModel = "Morvane Zav500";

struct DEVCTRL_MGR_OPTIONS {
  // The keyed-text lookup handed to the built-in controllers; empty: the program's GetDataFromResDB.
  FETCH_DATA_FN fetchData;
  // The processor manager of the EP processors; null: CProcessorMgr::Instance(), taken at first use.
  CProcessorMgr* processors = nullptr;
};

class CDeviceControllerMgr : public CSingleton<CDeviceControllerMgr>,
                             public IServerComponent,
                             public IMatrixScriptListener {
 public:
  // A device-controller plug-in. Letting go of the last owner calls its uninit entry, then frees its module.
  struct DevCtrlPlugin {
    using CreateEntry = CDeviceController* (*)(const LORQ_RESOURCE_PTR* resource);  // attached; null: none
    using UninitEntry = void (*)();
    std::unique_ptr<platform::DynamicLibrary> module;  // null for the built-in plug-in
    CreateEntry create = nullptr;
    UninitEntry uninit = nullptr;
    ~DevCtrlPlugin();
  };

  CDeviceControllerMgr();  // the process uses Instance(): the process's resource manager
  CDeviceControllerMgr(CLORQResourceMgr& resources, DEVCTRL_MGR_OPTIONS options);
  ~CDeviceControllerMgr() override;

  // LoadPlugins, then the add, change and delete observers of matrices, decollators and processors, and
  // the matrix-script listener. {0, 0x10001}.
  RESULT_PAIR Init() override;
  // Stops the script updates and clears.
  void Uninit() override;
  // Hands the keyed-text lookup to the built-in controllers and makes the built-in plug-in the default one
  // when its init entry agrees. Once.
  void LoadPlugins();

  // Switches each device's routes in ascending OID order; *delayMs (may be null) gets the longest delay a
  // controller asked for, 0 when none did. A controller's failure is logged. {0, 0x10001}.
  RESULT_PAIR Switch(const DEVICE_SWITCH_MAP& request, std::uint32_t context, std::uint32_t* delayMs);
  RESULT_PAIR Release(const DEVICE_SWITCH_MAP& request, std::uint32_t context);
  // Begins together, without waiting, what the built-in controllers of the request's devices wait for first in the
  // operator action under way (their TCP matrices' connects), so that matrices that do not answer hold the action
  // once, not one after another. Switch and Release do so for their own request first.
  void Reach(const DEVICE_SWITCH_MAP& request) const;
  // The device's controller; the shared CErrorController when it has none.
  std::shared_ptr<CDeviceController> FindController(const std::string& oid) const;
  // Each {model, script (UTF-8)} row goes to the controllers whose model equals it without regard to case.
  void UpdateScripts(const KEYED_TEXT_LIST& scripts) override;
  // Forgets every controller and the model plug-ins.
  void Clear();
  // The plug-in that serves a model (looked up without regard to case), for a loader of external plug-ins.
  void AddPlugin(const std::string& model, std::shared_ptr<DevCtrlPlugin> plugin);

  void OnResourcesAdded(const LORQ_RESOURCE_LIST& resources);
  void OnResourcesModified(const LORQ_RESOURCE_LIST& resources);
  void OnResourcesDeleted(const LORQ_RESOURCE_LIST& resources);

 private:
  using ControllerPtr = std::shared_ptr<CDeviceController>;
  CProcessorMgr& Processors();
  // Under the exclusive lock.
  void AttachEpController(const LORQ_RESOURCE_PTR& record);
  ControllerPtr CreateController(const LORQ_RESOURCE_PTR& record, const std::string& model);

  CLORQResourceMgr& resources_;
  const DEVCTRL_MGR_OPTIONS options_;
  bool listening_ = false;  // registered as the matrix-script listener

  std::shared_ptr<DevCtrlPlugin> defaultPlugin_;
  mutable std::shared_mutex lock_;  // guards the two maps
  std::map<std::string, std::shared_ptr<DevCtrlPlugin>, NoCaseTextLess> plugins_;
  std::map<std::string, ControllerPtr> controllers_;  // an entry may be empty
  const std::shared_ptr<CErrorController> fallback_;
};
