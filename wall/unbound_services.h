#pragma once
// The services of the window engine while no device layer and no signal-path finder are built into the
// program: the library binding starts (so that walls are still built and shown) but every device call
// fails with the code the real layer gives for a device it does not know, and the finder is switched off,
// so no window is ever reported open on devices that nothing drives.
#include <mutex>

#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_clock.h"
#include "wall/wall_services.h"

class UnboundCubeSdk : public ICubeSDKDll {
 public:
  RESULT_PAIR Open() override;
  void Uninit() override {}
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST&, const std::string&, std::int32_t, std::int32_t, CUBE_CELL) override;
  RESULT_PAIR RemoveCubeWall(const std::string&) override;
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) override;
  RESULT_PAIR BeginWallBatch(const std::string&, bool) override;
  RESULT_PAIR EndWallBatch(CUBE_RESULT_MAP&, const std::string&, bool) override;
  void SwitchInner(const std::string&, CUBE_CELL, std::int32_t, std::uint8_t, std::uint8_t, RESULT_ITEM& item) override;
  void SwitchLoop(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, RESULT_ITEM& item) override;
  void ReleaseInner(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, RESULT_ITEM& item) override;
  void ReleaseLoop(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, RESULT_ITEM& item) override;
  void LoadChannelParam(const std::string&, CUBE_CELL, std::uint8_t, const SIGNAL_PARAM_LIST&, RESULT_ITEM& item) override;
  void SetSignal(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, bool, const CUBE_SIGNAL_PARAM&,
                 RESULT_ITEM& item) override;
  RESULT_PAIR SetWndPosition(const std::string&, std::int32_t&, const CUBE_UNIT_LIST&, std::int32_t, std::int32_t,
                             RESULT_ITEM& item, WND_RECT&) override;
  void CloseLspWnd(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, RESULT_ITEM& item) override;
  void WinImageSetTop(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, RESULT_ITEM& item) override;
  void WinImageShow(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, RESULT_ITEM& item) override;
  void WinImageActivate(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, bool, RESULT_ITEM& item) override;
  RESULT_PAIR GetCubeResolutionInfo(const std::string&, std::int32_t, CUBE_RESOLUTION_INFO&) override;
};

// As the real manager with no plug-in loaded.
class UnboundProcessorMgr : public IProcessorMgr {
 public:
  void BeginBatch(RESULT_PAIR&) override {}
  void EndBatch(RESULT_PAIR&, std::int32_t, bool) override {}
  void BeginBatchOnPlugins(RESULT_PAIR&) override {}
  void EndBatchOnPlugins(RESULT_PAIR&, std::int32_t, bool) override {}
  RESULT_PAIR ClearWnds(const std::string&, RESULT_ITEM&) override { return kNoProcessorPlugin; }
  void UnloadPlugins() override {}
  RESULT_PAIR OpenWnd(const std::string&, const WND_RECT&, std::int32_t, std::int32_t, std::int32_t,
                      const PROC_PARAM_MAP&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR MoveWnd(const std::string&, const WND_RECT&, std::int32_t, std::int32_t, std::int32_t,
                      const PROC_PARAM_MAP&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR UpdateWnd(const std::string&, std::int32_t, const WND_RECT&, std::int32_t, std::int32_t,
                        const PROC_PARAM_MAP&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR GetWndStatus(const std::string&, const PROC_PARAM_MAP&, RESULT_ITEM&) override { return kNoProcessorPlugin; }
  RESULT_PAIR CloseWnd(const std::string&, std::int32_t, RESULT_ITEM&) override { return kNoProcessorPlugin; }
  RESULT_PAIR SetWndOption(const std::string&, const PROC_PARAM_MAP&, const SIGNAL_PARAM_LIST&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR SendUserMsg(const std::string&, std::int32_t, std::int32_t&, std::int32_t, const PROC_PARAM_MAP&,
                          const SIGNAL_PARAM_LIST&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR SwitchChannel(const std::string&, std::int32_t, const PROC_PORT_SET&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR SetWndFlag(const std::string&, std::int32_t, const PROC_PORT_SET&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR SetDeviceValue(const std::string&, const PROC_PARAM_MAP&, RESULT_ITEM&) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR SetWndsState(const PROC_WND_IDS&, RESULT_ITEM&) override { return {0, result_module::kServer}; }
  bool GetShowAllWin(const std::string&) override { return false; }
  RESULT_PAIR ShowAllWin(const std::string&, RESULT_ITEM&) override { return kNoProcessorPlugin; }
  RESULT_PAIR WinImageSetTop(RESULT_ITEM&, const std::string&, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) override {
    return kNoProcessorPlugin;
  }
  RESULT_PAIR WinImageStop(RESULT_ITEM&, const std::string&, std::int32_t, std::int32_t, std::int32_t, bool,
                           std::int32_t) override {
    return kNoProcessorPlugin;
  }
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
  RESULT_PAIR FindRoutes(const SPATH_TARGET_LIST&, SPATH_ROAD_LIST&, const std::set<std::string>&, bool) override;
  RESULT_PAIR FindInnerRoutes(const SPATH_TARGET_LIST&, SPATH_ROAD_LIST&, const std::map<std::string, std::int32_t>&,
                              bool) override;

 private:
  std::recursive_mutex mutex_;
};

class UnboundRoutes : public ISPathVistor {
 public:
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST&, SPATH_OWNER_VIEW*, bool) override {
    return {0, result_module::kSignalPath};
  }
};

// Pauses for real, but not past the program's end nor past the end of the operator action under way
// (platform/device_action.h): a switch delay of seconds never keeps shut-down waiting, nor adds to an action
// that used its time.
class SteadyWallClock : public IWallClock {
 public:
  void Sleep(std::int32_t ms) override;
};

// Over the process's resource manager, broadcaster and option manager.
WallServices UnboundWallServices();
