#include "wall/unbound_services.h"

#include <mutex>

#include "core/sys_opt_mgr.h"
#include "platform/debug_output.h"
#include "server/msg_poster.h"
#include "server/resource_mgr.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"

namespace {

// The library's own codes: the wall record could not be built; the wall is not in its wall table.
constexpr RESULT_PAIR kWallNotBuilt{0x1008, result_module::kUnitLibrary};
constexpr RESULT_PAIR kUnknownWall{0x1009, result_module::kUnitLibrary};

class UnboundCubeSdk : public ICubeSDKDll {
 public:
  RESULT_PAIR Open() override {
    platform::DebugOutput("display-unit library: not built into this program; no wall reaches its units\n");
    return {0, result_module::kUnitLibrary};
  }
  void Uninit() override {}
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST&, const std::string&, std::int32_t, std::int32_t, CUBE_CELL) override {
    return kWallNotBuilt;
  }
  RESULT_PAIR RemoveCubeWall(const std::string&) override { return kUnknownWall; }
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) override {
    item.name = "CloseLspWnd";
    item.target = wallOid;
    item.result = kUnknownWall;
    return kUnknownWall;
  }
};

// As the real manager with no plug-in loaded.
class UnboundProcessorMgr : public IProcessorMgr {
 public:
  void BeginBatch(RESULT_PAIR&) override {}
  void EndBatch(RESULT_PAIR&, std::int32_t, bool) override {}
  RESULT_PAIR ClearWnds(const std::string&, RESULT_ITEM&) override { return kNoProcessorPlugin; }
  void UnloadPlugins() override {}
};

// As the real manager with no controller created: nothing to switch, no delay.
class UnboundControllerMgr : public IDeviceControllerMgr {
 public:
  std::int32_t Switch(const DEVICE_SWITCH_MAP&) override { return 0; }
  void Release(const DEVICE_SWITCH_MAP&) override {}
};

// Switched off: every route search of the engine fails with {0x1003, 0x10001}.
class UnboundFinder : public ISPathFinder {
 public:
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  bool IsEnabled() const override { return false; }

 private:
  std::recursive_mutex mutex_;
};

class UnboundRoutes : public ISPathVistor {
 public:
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST&, SPATH_OWNER_VIEW*, bool) override {
    return {0, result_module::kSignalPath};
  }
};

}  // namespace

WallServices UnboundWallServices() {
  static UnboundCubeSdk cubeSdk;
  static UnboundProcessorMgr processors;
  static UnboundControllerMgr controllers;
  static UnboundFinder finder;
  static UnboundRoutes routes;
  return {&cubeSdk,
          &processors,
          &controllers,
          &finder,
          &routes,
          &CLORQResourceMgr::Instance(),
          &BroadcasterPoster(),
          &CSysOptMgr::Instance()};
}
