#pragma once
// A realistic installation on the real layers, from a Resource.db of its own: sixteen signals on the inputs
// of a 16 x 16 matrix driven over TCP (the matrix simulator), whose outputs feed input 2 of the units of a
// 4 x 4 "T-707" wall on a serial port (the serial simulator), stored as the wall configuration stores them.
// A larger wall and matrix may be asked for (the benchmarks' 15 x 15 wall on a 256 x 256 matrix).
// Over it run the resource manager, the device-controller manager with the schema's matrix scripts, the
// processor manager, the display-unit library, the signal-path finder and the wall manager, joined as the
// program joins them; the engine's pauses go to a recording clock and are never waited for.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_device_links.h"
#include "core/scene_records.h"
#include "core/sys_opt_mgr.h"
#include "core/window_records.h"
#include "core/window_results.h"
#include "devctrl/device_controller_mgr.h"
#include "devctrl/processor_mgr.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "spath/spath_finder.h"
#include "spath/wall_route_finder.h"
#include "test_support.h"
#include "tests/wall/recording_services.h"
#include "wall/multi_wall.h"
#include "wall/signal_param_store.h"

class CWall;
class CSPathVistor;

// The engine's clock: notes every pause, tells the hook, never waits.
class MainRoadClock : public RecordingClock {
 public:
  void Sleep(std::int32_t ms) override {
    RecordingClock::Sleep(ms);
    if (onPause) onPause(ms);
  }
  std::function<void(std::int32_t)> onPause;
};

struct MAIN_ROAD_SETUP {
  // A matrix model whose script the schema seeds.
  std::string matrixModel = "Creator";
  // Units per row and column of the wall, inputs and outputs of the matrix (at least side x side); the
  // signals stay on its first sixteen inputs. UnitRoad describes the roads of the 4 x 4 wall only.
  int side = 4;
  int matrixPorts = 16;
  // A route finder of the caller's own in place of the signal-path finder (both or neither).
  ISPathFinder* finder = nullptr;
  ISPathVistor* routes = nullptr;
  // Devices of the caller's own in place of the device layer (all three or none).
  ICubeSDKDll* cubeSdk = nullptr;
  IProcessorMgr* processors = nullptr;
  IDeviceControllerMgr* controllers = nullptr;
  // Records of the caller's own, added to the store after the installation's before the layers start (the
  // benchmarks' stores of many other resources); when it fails the installation does not start.
  std::function<bool(const std::string& store)> addRecords;
};

class MainRoadInstallation {
 public:
  static constexpr int kSide = 4;
  static constexpr int kSignals = 16;
  static constexpr int kCom = 47;
  static constexpr std::int32_t kUnitWidth = 1920;
  static constexpr std::int32_t kUnitHeight = 1080;

  explicit MainRoadInstallation(MAIN_ROAD_SETUP setup = {});
  ~MainRoadInstallation();
  MainRoadInstallation(const MainRoadInstallation&) = delete;
  MainRoadInstallation& operator=(const MainRoadInstallation&) = delete;

  // Signal n (1 to 16) is on matrix input n; unit (row, column) is fed by matrix output 4 row + column + 1.
  static std::string Signal(int n);
  static std::string MatrixOid();
  static std::string WallOid();
  static std::string UnitOid(int row, int column);
  // The road the signal-path finder finds from signal n to the unit (row, column): matrix input n to the
  // unit's output, the unit's input 2 to its signal channel 0, its loop from channel 0 to the window channel
  // 128, on which it ends. The matrix hop names the matrix's model.
  static SPATH_ROAD UnitRoad(int signal, int row, int column, const std::string& matrixModel = MAIN_ROAD_SETUP().matrixModel);
  // The rectangle of rows x columns units from the unit (row, column).
  static WND_RECT Cells(int row, int column, int rows, int columns);
  // Stores the installation's records into the Resource.db at file, as the edit dialogs store them: the
  // signals "cam1" to "cam16", the matrix "main" of the model on the link matrixControl (with matrixPorts
  // inputs and outputs, at least 16), the wall "main" of side x side units.
  static bool StoreRecords(const std::string& file, const std::string& matrixControl, const std::string& matrixModel,
                           int side = kSide, int matrixPorts = kSignals);
  // A scene of the wall "main" that replaces whatever is open there; each window shows signal n over the
  // rectangle, in the given order.
  struct SCENE_WINDOW {
    int signal;
    WND_RECT rect;
  };
  static std::shared_ptr<MODE_RESOURCE> Scene(const std::string& name, const std::vector<SCENE_WINDOW>& windows);
  // Stores the scene into the Resource.db at file, as the scene dialog stores it.
  static bool StoreScene(const std::string& file, const MODE_RESOURCE& scene);
  // Stores the records into the group of the Resource.db at file, as the edit dialogs store them.
  static bool StoreIntoGroup(const std::string& file, const std::string& group, const LORQ_RESOURCE_LIST& records);
  // Moves signal n into the group.
  static bool MoveSignalIntoGroup(const std::string& file, int signal, const std::string& group);

  CMultiWall& Walls() { return *walls_; }
  // Whether every layer started and the wall engine stands.
  bool Started() const { return wall_ != nullptr; }
  // Opens signal n over the rectangle on behalf of the local operator, as the wall view's drop does.
  WND_RESULT_LIST Open(int signal, WND_RECT rect);
  WND_RESULT_LIST Close(std::int32_t id);
  // Moves the window to the rectangle, as the wall view's double click does.
  WND_RESULT_LIST Move(std::int32_t id, WND_RECT rect);
  std::vector<std::int32_t> WindowIds() const;
  std::map<std::int32_t, WND_RECT> Places() const;
  SPATH_ROAD_LIST Roads() const;
  // Every output of the signal-path graph in use, "node:port" -> use count.
  static std::map<std::string, std::int32_t> UseCounts();

  // Forgets the messages posted, the frames the simulators received and the pauses the clock noted, so that
  // they do not pile up over a benchmark's iterations.
  void ForgetRecords();

  // The unit library's pauses are skipped (or, with a hook, reported to it) until the installation ends.
  static void SkipUnitPauses();
  static void HookUnitPauses(std::function<void(std::chrono::milliseconds)> hook);

  sim::SerialUnitSimulator units{sim::FixedLengthFrames(6)};
  sim::MatrixTcpSimulator matrix;
  MainRoadClock clock;

 private:
  bool Store();

  test_support::TempFolder work_;
  test_support::ScopedEnv workDir_{"ZEMB_WORK_DIR", work_.Path().string()};
  test_support::ScopedEnv port_;
  const std::filesystem::path previousOptions_;
  std::string file_;
  const MAIN_ROAD_SETUP setup_;
  RecordingPoster poster_;
  CSysOptMgr options_;
  std::unique_ptr<CLORQResourceMgr> resources_;
  std::unique_ptr<CProviderSignalParams> signalParams_;
  std::unique_ptr<CProcessorMgr> processors_;
  std::unique_ptr<CDeviceControllerMgr> controllers_;
  std::unique_ptr<CSPathFinder> finder_;
  std::unique_ptr<CSPathWallRoutes> wallRoutes_;
  std::unique_ptr<CMultiWall> walls_;
  std::unique_ptr<CEngineDeviceLinks> links_;
  std::shared_ptr<CWall> wall_;
};
