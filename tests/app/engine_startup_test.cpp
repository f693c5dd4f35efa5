// The program's server start and shut-down over a stored installation, with the real device layer under the
// window engine: walls of display units on serial lines (pseudo-terminals of the serial simulator), matrices
// on TCP (the matrix simulator) and a wall behind the controller service (its simulator), some of them
// broken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_server.h"
#include "core/option_file.h"
#include "server/debug_log.h"
#include "server/local_admin_user.h"
#include "sim/hestra_service_sim.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "stored_installation.h"
#include "test_support.h"
#include "tests/wall/recording_services.h"
#include "wall/multi_wall.h"
#include "wall/preview_module.h"
#include "wall/preview_wall.h"
#include "wall/unit_port.h"
#include "wall/wall.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using stored_installation::SerialUnitLink;
using stored_installation::ServiceUnitLink;

// Everything written to the debug log.
class StartupLogRecorder : public CDebugLog {
 public:
  bool IsEnabled() override { return true; }
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override { Add(stream->str()); }
  void LogStream(std::unique_ptr<std::ostringstream>& stream) override { Add(stream->str()); }
  void LogText(const char* text) override { Add(text); }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  void Add(const std::string& text) {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  mutable std::mutex mutex_;
  std::string text_;
};

// A component of the sequence that notes when it is brought up and taken down, and whether the preview
// module is loaded after each step.
class StartupOrderStep : public IServerComponent {
 public:
  StartupOrderStep(std::string name, IServerComponent& inner, std::vector<std::string>& order)
      : name_(std::move(name)), inner_(inner), order_(order) {}
  RESULT_PAIR Init() override {
    const RESULT_PAIR result = inner_.Init();
    order_.push_back("init " + name_ + Preview());
    return result;
  }
  void Uninit() override {
    inner_.Uninit();
    order_.push_back("uninit " + name_ + Preview());
  }
  static std::string Preview() { return CMultiWall::Instance().PreviewWall().IsModuleLoaded() ? " (preview)" : ""; }

 private:
  std::string name_;
  IServerComponent& inner_;
  std::vector<std::string>& order_;
};

// What the process holds open besides files: sockets, pipes, event descriptors and devices (terminals).
std::multiset<std::string> StartupOpenFiles() {
  std::multiset<std::string> targets;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(fd.path(), linkError);
    if (linkError) continue;
    const std::string text = target.string();
    // Resource.db stays open in the store's connection pool until the process ends.
    if (text.rfind("/dev/", 0) == 0 || text.find(':') != std::string::npos) targets.insert(text);
  }
  return targets;
}

// The process's threads by id. Told by id, not counted: a thread of the test's own that was ending when they
// were first listed may be gone by the time they are listed again.
std::set<std::string> StartupThreads() {
  std::set<std::string> ids;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) ids.insert(task.path().filename().string());
  return ids;
}

// The threads of now that were not there before, with their names.
std::string StartupThreadsSince(const std::set<std::string>& before) {
  std::string text;
  for (const std::string& id : StartupThreads()) {
    if (before.count(id)) continue;
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + id + "/comm"), name);
    text += id + " (" + name + ") ";
  }
  return text;
}

template <typename Cond>
bool StartupWaitUntil(Cond cond, std::chrono::milliseconds bound = 60s) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The unit's window port on a route (inner port 1 of the unit).
SPATH_ROAD StartupUnitRoad(const std::string& signal, const std::string& matrix, const std::string& unit, int row,
                           int column) {
  const auto r = static_cast<std::uint8_t>(row), c = static_cast<std::uint8_t>(column);
  const std::int32_t port = UNIT_PORT::Pack(r, c, 1);
  SPATH_ROAD road;
  road.src = {signal, restype::kSignal, -1, sigtype::kHdmi, ""};
  road.routing.push_back({matrix, restype::kMatrix, 1, sigtype::kHdmi, 2 * row + column + 1, sigtype::kHdmi, ""});
  road.routing.push_back({"IN|" + unit, restype::kUnitInterface, port, sigtype::kHdmi, port, sigtype::kHdmi, ""});
  road.dest = {"WND|" + unit, restype::kUnitWnd, port, sigtype::kHdmi, ""};
  return road;
}

constexpr int kEastCom = 241, kWestCom = 242, kLostCom = 243;

class EngineStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousOptions_ = GetOptionFilePath();
    SetOptionFilePath(work_.Path() / "SERVERCONFIG.xml");
    SetDebugLog(log_);
  }
  void TearDown() override {
    SetDebugLog(nullptr);
    SetOptionFilePath(previousOptions_);
  }

  // Runs ServerInit over the program's components, each wrapped to note the order of shut-down.
  ServerInitOutcome Start() {
    server_ = std::make_unique<CEngineServer>();
    const ServerComponents& real = server_->Components();
    const std::pair<const char*, IServerComponent*> named[] = {
        {"CDeviceControllerMgr", &real.deviceControllers}, {"CSPathFinder", &real.pathFinder},
        {"CMDeviceWall", &real.multiDeviceWall},           {"CPreviewWall", &real.previewWall},
        {"CMultiWall", &real.wallManager},                 {"CZavQTX5000Mgr", &real.boardManager},
        {"CLORQResourceMgr", &real.resourceManager},       {"CLORQReqDispatcher", &real.requestDispatcher}};
    for (const auto& [name, component] : named) steps_.push_back(std::make_unique<StartupOrderStep>(name, *component, stepOrder_));
    components_ = std::make_unique<ServerComponents>(ServerComponents{
        *steps_[0], *steps_[1], *steps_[2], *steps_[3], *steps_[4], *steps_[5], *steps_[6], *steps_[7], real.broadcaster});
    return ServerInit(*components_);
  }
  void Stop() { ServerUninit(*components_); }

  test_support::TempFolder work_;
  test_support::ScopedEnv workDir_{"ZEMB_WORK_DIR", work_.Path().string()};
  stored_installation::StoredInstallation installation_{work_.Path()};
  std::shared_ptr<StartupLogRecorder> log_ = std::make_shared<StartupLogRecorder>();
  fs::path previousOptions_;
  std::unique_ptr<CEngineServer> server_;
  std::vector<std::unique_ptr<StartupOrderStep>> steps_;
  std::unique_ptr<ServerComponents> components_;
  std::vector<std::string> stepOrder_;
};

}  // namespace

// One start per process: the program's components are its singletons.
TEST_F(EngineStartupTest, StartWithWorkingAndBrokenDevicesRunsOnSaysWhatFailedAndShutDownLeavesNothing) {
  // Two walls on serial lines and a matrix on TCP that work; a wall on a line that does not exist, a wall
  // behind a controller service that never answers, and a matrix whose address refuses.
  sim::SerialUnitSimulator east, west;
  sim::MatrixTcpSimulator matrix, refusing;
  refusing.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
  sim::HestraServiceSimulator service;
  service.SetAnswer(sim::HestraServiceSimulator::ANSWER::kSilent);
  test_support::ScopedEnv eastPort("ZEMB_COM241", east.SlavePath());
  test_support::ScopedEnv westPort("ZEMB_COM242", west.SlavePath());
  test_support::ScopedEnv lostPort("ZEMB_COM243", (work_.Path() / "no-such-line").string());
  installation_.AddUnitWall("east", 2, 2, SerialUnitLink(kEastCom));
  installation_.AddUnitWall("west", 1, 2, SerialUnitLink(kWestCom));
  installation_.AddUnitWall("lost", 1, 2, SerialUnitLink(kLostCom));
  installation_.AddUnitWall("far", 1, 2, ServiceUnitLink(7));
  installation_.AddMatrix("main", "StartupMatrix", matrix.ControlString());
  installation_.AddMatrix("dead", "StartupMatrix", refusing.ControlString());
  installation_.AddSignal("cam");
  installation_.SetMatrixScript("StartupMatrix",
                                "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, "
                                "string &out code) { code = 'SW'; }");
  installation_.WriteOptions({{"HESTRA", service.ServiceAddress()}});
  const std::set<std::string> threadsBefore = StartupThreads();
  const std::multiset<std::string> openBefore = StartupOpenFiles();

  fs::copy_file(ZEMB_TEST_OSTRAWEL, work_.Path() / kPreviewModuleFile);
  const ServerInitOutcome outcome = Start();
  ASSERT_FALSE(outcome.Failed()) << outcome.failedStep << "\n" << log_->Text();
  // The preview wall loads its module before the walls exist.
  EXPECT_EQ(stepOrder_, (std::vector<std::string>{"init CDeviceControllerMgr", "init CSPathFinder", "init CMDeviceWall",
                                                    "init CPreviewWall (preview)", "init CMultiWall (preview)",
                                                    "init CZavQTX5000Mgr (preview)", "init CLORQResourceMgr (preview)",
                                                    "init CLORQReqDispatcher (preview)"}));
  stepOrder_.clear();

  // The start report: every step with its time, then the total.
  const std::string logged = log_->Text();
  std::size_t at = 0;
  for (const char* step : {"CDeviceControllerMgr", "CSPathFinder", "CMDeviceWall", "CPreviewWall", "CMultiWall",
                           "CZavQTX5000Mgr", "CLORQResourceMgr", "CLORQReqDispatcher", "server"}) {
    at = logged.find("\n" + std::string(step) + " init elapsed time=", at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << logged;
  }
  EXPECT_NE(logged.find("\npress q or Q to exit...", at), std::string::npos);
  // Every wall was handed to the display-unit library, the broken ones too.
  for (const char* wall : {"east", "west", "lost", "far"}) {
    EXPECT_NE(logged.find(std::string("\nwall name=") + wall + " cube sdk create wall elapsed time="), std::string::npos)
        << wall << "\n" << logged;
  }
  for (const char* unit : {"ZEMB_UNIT.east00", "ZEMB_UNIT.east11", "ZEMB_UNIT.west01", "ZEMB_UNIT.lost01"}) {
    SIGNAL_RESOLUTION_INFO info;
    EXPECT_NE(CCubeSDKDll::Instance().Funcs().GetCubeResolutionInfo(unit, true, 1, info), (RESULT_PAIR{0x100c, 0x30001}))
        << unit << " is unknown to the library";
  }
  // The working walls' lines are open and set raw, but the start sends them nothing: clearing a wall has no
  // frame on this line, and a matrix is connected and switched only for a window. The controller service got
  // the registration of the wall behind it.
  for (const sim::SerialUnitSimulator* line : {&east, &west}) {
    const std::optional<termios> settings = line->LineSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->c_lflag & (ICANON | ECHO), 0u) << line->SlavePath() << " was not opened raw";
    EXPECT_FALSE(line->Log().WaitForBytes(1, 100ms)) << line->SlavePath();
  }
  EXPECT_FALSE(matrix.Log().WaitForBytes(1, 100ms));
  EXPECT_EQ(matrix.Connections(), 0u);
  EXPECT_EQ(service.Connections(), 1u);
  EXPECT_EQ(service.Log().Frames().size(), 1u);
  // The broken devices are named in the log.
  for (const std::string& failure :
       {std::string("display-unit library: COM243 cannot be opened: No such file or directory"),
        "display-unit library: registration refused or unanswered by controller system 7 at 127.0.0.1:" +
            std::to_string(service.Port())}) {
    EXPECT_NE(logged.find(failure), std::string::npos) << failure << "\n" << logged;
  }

  // A window over each broken wall, routed through the dead matrix by a scripted finder, carries the
  // failure in its result.
  ScriptedRoutes routes;
  CMultiWall& walls = CMultiWall::Instance();
  const WallServices started = walls.Services();
  WallServices scripted = started;
  scripted.finder = &routes;
  scripted.routes = &routes;
  walls.SetServices(scripted);
  std::map<std::string, WND_RESULT_LIST> results;
  for (const char* name : {"lost", "far"}) {
    const std::string unit = std::string("ZEMB_UNIT.") + name + "00";
    routes.AddRoad("ZEMB_SIGNAL.cam", unit, StartupUnitRoad("ZEMB_SIGNAL.cam", "ZEMB_MATRIX.dead", unit, 0, 0));
    INNER_CREATE_WND_PARAM request;
    request.type = wndtype::kLsp;
    request.wndrect = {0, 0, 1920, 1080};
    SPATH_ROAD source;
    source.src = {"ZEMB_SIGNAL.cam", restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(source);
    WND_REQUEST_LIST requests{request};
    const auto wall = walls.GetWall(std::string("ZEMB_VWALL.") + name);
    ASSERT_TRUE(wall) << name;
    std::shared_lock engineLock(wall->Lock());
    wall->OpenWnds(requests, LocalAdminUser().get(), results[name]);
  }
  walls.SetServices(started);
  // The line that does not exist fails the unit's commands ({2, 0x30004}: the port cannot be opened); the
  // unit behind the silent service is refused by the library. Neither window counts as opened.
  const auto failingItem = [](const WND_RESULT_LIST& list, RESULT_PAIR wanted) {
    for (const auto& window : list) {
      for (const RESULT_ITEM& item : window.items) {
        if (item.result == wanted) return true;
        for (const RESULT_ITEM& unit : item.children) {
          if (unit.result == wanted) return true;
        }
      }
    }
    return false;
  };
  for (const char* name : {"lost", "far"}) {
    ASSERT_EQ(results[name].size(), 1u) << name;
    EXPECT_TRUE(results[name][0].status.Failed()) << name;
  }
  EXPECT_TRUE(failingItem(results["lost"], RESULT_PAIR{2, 0x30004}));
  EXPECT_TRUE(failingItem(results["far"], RESULT_PAIR{0x102a, 0x30001}));
  EXPECT_FALSE(refusing.WaitForConnections(1, 10ms));
  // The dead matrix was tried for the first window and named once; the second window's action tried it again.
  const std::string refused = "matrix link: no connection to 127.0.0.1:" + std::to_string(refusing.Port()) +
                              ": Connection refused";
  EXPECT_EQ(test_support::Occurrences(log_->Text(), refused), 1u) << log_->Text();

  Stop();
  // Shut-down in its order; the preview module goes once the walls are released.
  EXPECT_EQ(stepOrder_, (std::vector<std::string>{"uninit CLORQReqDispatcher (preview)", "uninit CMultiWall (preview)",
                                                    "uninit CZavQTX5000Mgr (preview)", "uninit CMDeviceWall (preview)",
                                                    "uninit CPreviewWall", "uninit CSPathFinder",
                                                    "uninit CDeviceControllerMgr", "uninit CLORQResourceMgr"}));
  // Nothing of the engine is left running or open: no thread, socket, pipe or line.
  std::string threadsLeft;
  EXPECT_TRUE(StartupWaitUntil([&] { return (threadsLeft = StartupThreadsSince(threadsBefore)).empty(); }))
      << "threads left running: " << threadsLeft;
  std::multiset<std::string> left;
  EXPECT_TRUE(StartupWaitUntil([&] {
    left = StartupOpenFiles();
    return left == openBefore;
  })) << [&] {
    std::string text;
    for (const auto& target : left) text += target + (openBefore.count(target) ? " (before)\n" : " (new)\n");
    return text;
  }();
}
