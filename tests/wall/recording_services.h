#pragma once
// Recording stand-ins for the device layer and the signal-path finder, as small as the wall tests need.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"

// Notes every call as a line of text, in order.
class CallLog {
 public:
  void Add(std::string call) {
    std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> Calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard guard(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class RecordingCubeSdk : public ICubeSDKDll {
 public:
  RESULT_PAIR Open() override {
    log.Add("open");
    return openResult;
  }
  void Uninit() override { log.Add("uninit"); }
  // "add <wall> <rows>x<columns> sync <row>,<column> units <oid>,<oid>,..."
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wallOid, std::int32_t rows,
                          std::int32_t columns, CUBE_CELL sync) override {
    std::string call = "add " + wallOid + " " + std::to_string(rows) + "x" + std::to_string(columns) + " sync " +
                       std::to_string(sync.row) + "," + std::to_string(sync.column) + " units ";
    for (std::size_t i = 0; i < units.size(); ++i) call += (i ? "," : "") + units[i]->oid;
    log.Add(call);
    return {0, result_module::kUnitLibrary};
  }
  RESULT_PAIR RemoveCubeWall(const std::string& wallOid) override {
    log.Add("remove " + wallOid);
    return {0, result_module::kUnitLibrary};
  }
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) override {
    log.Add("close-all " + wallOid);
    item.name = "CloseLspWnd";
    return {0, result_module::kUnitLibrary};
  }

  CallLog log;
  RESULT_PAIR openResult{0, result_module::kUnitLibrary};
};

class RecordingProcessorMgr : public IProcessorMgr {
 public:
  void BeginBatch(RESULT_PAIR&) override { log.Add("begin"); }
  void EndBatch(RESULT_PAIR&, std::int32_t value, bool flush) override {
    log.Add("end " + std::to_string(value) + " " + std::to_string(flush));
  }
  RESULT_PAIR ClearWnds(const std::string& processor, RESULT_ITEM&) override {
    log.Add("clear " + processor);
    return kNoProcessorPlugin;
  }
  void UnloadPlugins() override { log.Add("unload"); }

  CallLog log;
};

class NoControllers : public IDeviceControllerMgr {
 public:
  std::int32_t Switch(const DEVICE_SWITCH_MAP&) override { return 0; }
  void Release(const DEVICE_SWITCH_MAP&) override {}
};

class FakeFinder : public ISPathFinder {
 public:
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  bool IsEnabled() const override { return enabled; }

  bool enabled = true;

 private:
  std::recursive_mutex mutex_;
};

// Counts, per hop, how often it is occupied: occupying adds one use, freeing takes one away.
class CountingRoutes : public ISPathVistor {
 public:
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW*, bool release) override {
    std::lock_guard guard(mutex);
    for (const SPATH_ROAD& road : roads) {
      for (const SPATH_ROUTING& hop : road.routing) uses[hop.oid] += release ? -1 : 1;
    }
    return {0, result_module::kSignalPath};
  }
  int Uses(const std::string& hop) {
    std::lock_guard guard(mutex);
    return uses[hop];
  }

  std::mutex mutex;
  std::map<std::string, int> uses;
};
