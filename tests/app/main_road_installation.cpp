/*
 * Fills a temporary resource store with signals, a matrix and a wall, then starts the server
 * layers over it one by one and keeps hold of the resulting wall engine. The constructor returns
 * at the first step that fails and leaves the wall pointer null, which is what Started reports,
 * and the destructor accepts such a half-built state. Opening, closing, moving and listing windows
 * use the wall without a check, so they need a started installation. The static storing helpers
 * open a provider of their own and need no layers. The option file path, the path graph and the
 * unit pause hook are shared by the whole process, so two installations alive at once would
 * disturb each other.
 */
#include "main_road_installation.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "app/service_adapters.h"
#include "core/option_file.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/wall_records.h"
#include "devctrl/cube_sdk_dll.h"
#include "resdb/lorq_db.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "spath/spath_module.h"
#include "spathgraph/graph_fixture.h"
#include "spathgraph/spath_vistor.h"
#include "tests/spath/wall_units.h"
#include "main_road_unit_pauses.h"
#include "wall/unit_port.h"
#include "wall/wall.h"

namespace {

// The stored wall names this port, while the constructor points the setting ZEMB_COM47, built from
// kCom, at the simulator; the two numbers must stay equal.
constexpr const char* kRoadPort = "COM47";

// Straight into Resource.db, each record into the group (empty: the root group of its type), as the edit
// dialogs store them.
bool StoreInto(const std::string& file, const std::string& group, const LORQ_RESOURCE_LIST& records) {
  const auto provider = CResDB::CreateBuiltIn(&file);
  if (!provider) return false;
  const auto& table = provider->Table();
  auto* db = table.ResDBOpenConnection();
  bool stored = true;
  // A record that fails does not stop the loop: the later ones are still tried, and the failure
  // shows in the return value.
  for (const auto& record : records) {
    RESULT_PAIR result;
    table.ResDBAddRes(db, kLocalAdminOid, group.empty() ? GetTypeRootIdName(record->type) : group, record, result);
    stored = stored && !result.Failed();
  }
  // The close stands first in the condition so that it runs even when a record has failed.
  return table.ResDBCloseConnection(db).Succeeded() && stored;
}
bool StoreIntoRoots(const std::string& file, const LORQ_RESOURCE_LIST& records) { return StoreInto(file, "", records); }

}  // namespace

bool MainRoadInstallation::StoreIntoGroup(const std::string& file, const std::string& group,
                                          const LORQ_RESOURCE_LIST& records) {
  return StoreInto(file, group, records);
}

bool MainRoadInstallation::MoveSignalIntoGroup(const std::string& file, int signal, const std::string& group) {
  const auto provider = CResDB::CreateBuiltIn(&file);
  if (!provider) return false;
  const auto& table = provider->Table();
  auto* db = table.ResDBOpenConnection();
  RESULT_PAIR result;
  std::string from;
  table.ResDBMovRes(db, group, std::make_shared<LORQ_RESOURCE>(Signal(signal), restype::kSignal, ""), result, from);
  return table.ResDBCloseConnection(db).Succeeded() && !result.Failed();
}

std::string MainRoadInstallation::Signal(int n) { return "ZEMB_SIGNAL.cam" + std::to_string(n); }
std::string MainRoadInstallation::MatrixOid() { return "ZEMB_MATRIX.main"; }
std::string MainRoadInstallation::WallOid() { return "ZEMB_VWALL.main"; }
// The leading :: selects the free function; without it the name would find this method, which
// takes no port.
std::string MainRoadInstallation::UnitOid(int row, int column) { return ::UnitOid(kRoadPort, row, column); }

// Builds the expected road hop by hop, each hop's output being the next one's input: the interface
// ends on channel 0, where the loop begins, and the loop ends on the window channel, which is also
// the destination.
SPATH_ROAD MainRoadInstallation::UnitRoad(int signal, int row, int column, const std::string& matrixModel) {
  const auto r = static_cast<std::uint8_t>(row), c = static_cast<std::uint8_t>(column);
  const std::int32_t channel0 = UNIT_PORT::Pack(r, c, 0);
  // The row sits in the top byte, the column in the next and the channel in the lowest: row 1,
  // column 2 gives 0x01020080.
  const std::int32_t window = (row << 24) | (column << 16) | 0x80;
  const std::string unit = UnitOid(row, column);
  SPATH_ROAD road;
  road.src = {Signal(signal), restype::kSignal, -1, sigtype::kDrgb, ""};
  // Matrix outputs run row by row from 1, so row 1, column 2 gives 1 * 4 + 2 + 1 = 7. The factor
  // is the fixed kSide, not the side asked for in the setup.
  road.routing.push_back({MatrixOid(), restype::kMatrix, signal, sigtype::kDrgb, row * kSide + column + 1, sigtype::kDrgb,
                          matrixModel});
  road.routing.push_back({"INTERFACE|" + unit, restype::kUnitInterface, UNIT_PORT::Pack(r, c, 2), sigtype::kDrgb, channel0,
                          sigtype::kDrgb, ""});
  road.routing.push_back({"LOOP|" + unit, restype::kUnitLoop, channel0, sigtype::kDrgb, window, sigtype::kDrgb, ""});
  road.dest = {unit, restype::kUnitWnd, window, sigtype::kDrgb, ""};
  return road;
}

// Note the swap from row and column to x and y: Cells(1, 2, 2, 1) starts at 3840, 1080 and is 1920
// wide and 2160 high.
WND_RECT MainRoadInstallation::Cells(int row, int column, int rows, int columns) {
  return {column * kUnitWidth, row * kUnitHeight, columns * kUnitWidth, rows * kUnitHeight};
}

// The initialisers rely on the order of declaration: the unit simulator exists before its path is
// put into the port setting, the work folder before the store's path is taken from it, and the old
// option path is saved before the body replaces it.
MainRoadInstallation::MainRoadInstallation(MAIN_ROAD_SETUP setup)
    : port_(("ZEMB_COM" + std::to_string(kCom)).c_str(), units.SlavePath()),
      previousOptions_(GetOptionFilePath()),
      file_(work_.File("Resource.db")),
      setup_(std::move(setup)) {
  SetOptionFilePath(work_.Path() / "SERVERCONFIG.xml");
  CLORQDB::Instance().SetNoticeLink(nullptr);
  if (resdb::CreateResourceDatabase(file_, "123456").outcome != resdb::SchemaCreation::kCreated || !Store()) return;

  // The layers in the order of server initialisation: the controllers observe first, so that the replay
  // gives the matrix its controller; the finder builds its graph from the same replay.
  resources_ = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&file_); }, poster_);
  resources_->LoadProviders();
  signalParams_ = std::make_unique<CProviderSignalParams>(*resources_);
  processors_ = std::make_unique<CProcessorMgr>(PROCESSOR_MGR_OPTIONS{work_.Path(), {}});
  DEVCTRL_MGR_OPTIONS controllerOptions;
  // Asks for a single row with an empty text. The caller's text is overwritten only when the call
  // succeeded and a row came back; the result is handed on either way.
  controllerOptions.fetchData = [this](const std::string& key, const std::string& name, std::string& text) {
    KEYED_TEXT_LIST rows{{name, ""}};
    const RESULT_PAIR result = resources_->GetResData(key, rows);
    if (result.Succeeded() && !rows.empty()) text = rows.front().second;
    return result;
  };
  controllerOptions.processors = processors_.get();
  controllers_ = std::make_unique<CDeviceControllerMgr>(*resources_, controllerOptions);
  if (controllers_->Init().Failed()) return;

  WallServices services{nullptr, nullptr, nullptr, setup_.finder, setup_.routes, resources_.get(),
                        &poster_, &options_, signalParams_.get(), &clock};
  if (!setup_.finder) {
    CSPathVistor& graph = SPathGetVistor();
    // The graph belongs to the process, so what an earlier installation left in it has to go
    // before the finder starts.
    graph.ClearGraph();
    finder_ = std::make_unique<CSPathFinder>();
    if (finder_->Init(*resources_).Failed()) return;
    // The lookup captures this object, so the destructor must take it out of the graph again. A
    // resource that is not found leaves the output null and returns a non-zero code.
    graph.SetResourceLookup([this](std::int32_t type, const std::string& oid, std::int32_t, LORQ_RESOURCE_PTR& out) {
      out = resources_->GetResource(type, oid);
      return out ? RESULT_PAIR{0, result_module::kServer} : RESULT_PAIR{0x2006, result_module::kServer};
    });
    // One object serves as both finder and routes, and it holds on to the finder and the graph
    // given here.
    wallRoutes_ = std::make_unique<CSPathWallRoutes>(*finder_, graph);
    services.finder = wallRoutes_.get();
    services.routes = wallRoutes_.get();
  }
  // With the caller's own devices the walls get the services directly. Otherwise they are built
  // bare, because the links object needs existing walls to join with the services, controllers and
  // processors. Both ways are complete before the walls' Init.
  if (setup_.cubeSdk) {
    services.cubeSdk = setup_.cubeSdk;
    services.processors = setup_.processors;
    services.controllers = setup_.controllers;
    walls_ = std::make_unique<CMultiWall>(services);
  } else {
    walls_ = std::make_unique<CMultiWall>();
    links_ = std::make_unique<CEngineDeviceLinks>(*walls_, services, *controllers_, *processors_, CCubeSDKDll::Instance());
  }
  if (walls_->Init().Failed()) return;
  // The replay hands out the stored records, so it waits until the walls are initialised too, and
  // the wall is asked for only afterwards.
  resources_->ReplayStoredResources();
  wall_ = walls_->GetWall(WallOid());
}

// Takes the layers down roughly in reverse. This object's own hold on the wall goes first, then
// the links go before the walls, controllers and processors they were built on. The checks for
// null cover a constructor that returned early.
MainRoadInstallation::~MainRoadInstallation() {
  wall_.reset();
  if (walls_) walls_->Uninit();
  links_.reset();
  walls_.reset();
  if (controllers_) controllers_->Uninit();
  if (finder_) {
    finder_->Uninit();
    // Removed while the resource manager still exists, since the lookup calls into it.
    SPathGetVistor().SetResourceLookup(nullptr);
  }
  wallRoutes_.reset();
  controllers_.reset();
  resources_.reset();
  finder_.reset();
  // The controllers were given a plain pointer to the processor manager, so it goes after them.
  processors_.reset();
  MainRoadSetUnitPauseHook(nullptr);
  SetOptionFilePath(previousOptions_);
}

void MainRoadInstallation::SkipUnitPauses() {
  // This hook receives the length of the pause and returns at once, so nothing is waited for; a
  // null hook, as the destructor sets, ends the skipping.
  MainRoadSetUnitPauseHook([](std::chrono::milliseconds) {});
}

void MainRoadInstallation::HookUnitPauses(std::function<void(std::chrono::milliseconds)> hook) {
  MainRoadSetUnitPauseHook(std::move(hook));
}

// The caller's records are added only after the installation's own were stored, and an empty
// function counts as success.
bool MainRoadInstallation::Store() {
  return StoreRecords(file_, matrix.ControlString(), setup_.matrixModel, setup_.side, setup_.matrixPorts) &&
         (!setup_.addRecords || setup_.addRecords(file_));
}

void MainRoadInstallation::ForgetRecords() {
  {
    // Other threads may be posting, so the list is cleared under the poster's mutex, which is
    // released before the logs are cleared.
    std::lock_guard guard(poster_.mutex);
    poster_.taken.clear();
  }
  units.ClearLog();
  matrix.ClearLog();
  clock.slept.clear();
  clock.log.Clear();
}

// Collects all the records and stores them in one go. The signals' identifiers are gathered in
// order and given to the matrix, which puts signal n on input n, so matrixPorts must be at least
// kSignals.
bool MainRoadInstallation::StoreRecords(const std::string& file, const std::string& matrixControl,
                                        const std::string& matrixModel, int side, int matrixPorts) {
  LORQ_RESOURCE_LIST records;
  std::vector<std::string> signals;
  for (int n = 1; n <= kSignals; ++n) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = Signal(n);
    signal->name = "cam" + std::to_string(n);
    signal->type = restype::kSignal;
    signal->output = sigtype::kDrgb;
    records.push_back(signal);
    signals.push_back(signal->oid);
  }
  records.push_back(MakeCabledMatrix(MatrixOid(), "main", matrixModel, matrixControl, matrixPorts, signals));
  StoredWall wall = MakeStoredWall("main", kRoadPort, "T-707", side, side);
  std::int32_t output = 1;
  ApplyDefaultChannels(wall.units, MatrixOid(), output);
  records.push_back(wall.wall);
  records.insert(records.end(), wall.units.begin(), wall.units.end());
  return StoreIntoRoots(file, records);
}

std::shared_ptr<MODE_RESOURCE> MainRoadInstallation::Scene(const std::string& name,
                                                           const std::vector<SCENE_WINDOW>& windows) {
  auto scene = std::make_shared<MODE_RESOURCE>();
  scene->type = restype::kScene;
  scene->oid = "ZEMB_SCENE." + name;
  scene->name = name;
  scene->wallid = WallOid();
  for (const SCENE_WINDOW& asked : windows) {
    MODE_WINDOW& window = scene->window.emplace_back();
    window.type = wndtype::kLsp;
    window.wndrect = asked.rect;
    // Only the source is filled in; the rest of the road stays empty, since a scene says what to
    // show and not by which way it gets there.
    window.spathroad.push_back({{Signal(asked.signal), restype::kSignal, -1, sigtype::kDrgb, ""}, {}, {}});
    // The number of units the window covers: 3840 x 2160 gives 2 * 2 = 4. The division drops
    // remainders, so a rectangle narrower or lower than one unit gives 0.
    window.cube = (asked.rect.width / kUnitWidth) * (asked.rect.height / kUnitHeight);
  }
  // Lists the window types from kLsp to kDvp, both included, as those the scene closes; this
  // relies on their values being consecutive.
  for (std::int32_t type = wndtype::kLsp; type <= wndtype::kDvp; ++type) scene->closedwndtype.insert(type);
  return scene;
}

bool MainRoadInstallation::StoreScene(const std::string& file, const MODE_RESOURCE& scene) {
  // The store takes shared records, so the caller's scene is copied rather than pointed to.
  return StoreIntoRoots(file, {std::make_shared<MODE_RESOURCE>(scene)});
}

WND_RESULT_LIST MainRoadInstallation::Open(int signal, WND_RECT rect) {
  std::vector<INNER_CREATE_WND_PARAM> requests(1);
  requests[0].type = wndtype::kLsp;
  requests[0].wndrect = rect;
  SPATH_ROAD road;
  // The source's signal type is left at 0 here, unlike in Scene, which names kDrgb; the routing
  // and the destination stay empty as well.
  road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
  requests[0].spathroad.push_back(road);
  WND_RESULT_LIST results;
  CWallEngineService(*walls_).OpenWnds(WallOid(), requests, results);
  return results;
}

WND_RESULT_LIST MainRoadInstallation::Close(std::int32_t id) {
  WND_RESULT_LIST results;
  // This call goes to the engine itself and not through the service as Open and Move do, so it
  // takes the wall's lock here. The window's id is passed in the third list, and the first two
  // stay empty.
  std::shared_lock engine(wall_->Lock());
  wall_->CloseWnds({}, {}, {id}, results);
  return results;
}

WND_RESULT_LIST MainRoadInstallation::Move(std::int32_t id, WND_RECT rect) {
  std::vector<WND_MOVE_TARGET> targets{{id, rect, {}}};
  WND_RESULT_LIST results;
  CWallEngineService(*walls_).MoveWnds(WallOid(), targets, results);
  return results;
}

std::map<std::int32_t, WND_RECT> MainRoadInstallation::Places() const {
  // The window manager itself serves as the lock. It is held while the list is walked, and the
  // result is a copy that stays valid after the release.
  std::shared_lock list(wall_->WndMgr());
  std::map<std::int32_t, WND_RECT> places;
  for (const auto& window : wall_->WndMgr().Windows()) places[window->handle] = window->wndrect;
  return places;
}

std::vector<std::int32_t> MainRoadInstallation::WindowIds() const {
  std::shared_lock list(wall_->WndMgr());
  std::vector<std::int32_t> ids;
  for (const auto& window : wall_->WndMgr().Windows()) ids.push_back(window->handle);
  return ids;
}

SPATH_ROAD_LIST MainRoadInstallation::Roads() const {
  std::shared_lock list(wall_->WndMgr());
  SPATH_ROAD_LIST roads;
  for (const auto& window : wall_->WndMgr().Windows()) {
    // Windows follow one another in the manager's order, and one with several roads adds them all.
    roads.insert(roads.end(), window->spathroad.begin(), window->spathroad.end());
  }
  return roads;
}

std::map<std::string, std::int32_t> MainRoadInstallation::UseCounts() {
  std::map<std::string, std::int32_t> counts;
  for (const auto& [name, node] : SPathGetVistor().Devices()) {
    for (const auto& [port, link] : node->outputs) {
      // Outputs with a count of 0 are left out, so an empty map means that nothing is in use.
      // Output 7 of a node N used twice appears as "N:7" with the value 2.
      if (link->useCount != 0) counts[std::string(name) + ":" + std::to_string(port)] = link->useCount;
    }
  }
  return counts;
}
