/*
 * Builds a whole installation as records in memory and stores them in a newly created database.
 * MakeExampleStore is the way in: it creates the database, has Records put together the list of
 * records, each with the group it is stored in, and hands that list to StoreAll. The records refer
 * to one another by oid strings, so an oid has to read the same where its record is stored and
 * where another record names it. Scenes pick their signals by position in SignalGroups, so
 * reordering the names there changes what the scenes show.
 */
#include "example_installation.h"

#include <system_error>
#include <utility>

#include "core/group_record.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "placed_records.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "server/resource_mgr.h"
#include "server/startup_config.h"
#include "spath/wall_units.h"

namespace example {
namespace {

namespace fs = std::filesystem;

// The scenes and the plan name their wall by this oid, while the wall itself is made in Records
// from the suffix "example", so the two have to change together.
constexpr const char* kWallOid = "ZEMB_VWALL.example";
constexpr const char* kMatrixOid = "ZEMB_MATRIX.example";
constexpr const char* kMatrixModel = "Creator";  // its switch script comes with every new store
constexpr int kMatrixPorts = 16;
constexpr int kUnitWidth = 1920, kUnitHeight = 1080;
constexpr std::int32_t kPlanDelayMs = 10000;

// A record and the group it is stored in.
using placed_records::PLACED_RECORD;

// The index counts from 0 and the oid from 1: index 0 gives "ZEMB_SIGNAL.example1".
std::string SignalOid(std::size_t index) { return "ZEMB_SIGNAL.example" + std::to_string(index + 1); }
std::string SceneOid(std::size_t index) { return "ZEMB_SCENE.example" + std::to_string(index + 1); }

// A scene window of rows x columns units from the unit (row, column), showing the signal. Kept as the scene
// dialog keeps a window: its rectangle and its road's source.
MODE_WINDOW SceneWindow(const std::string& signalOid, int row, int column, int rows, int columns) {
  MODE_WINDOW window;
  window.type = wndtype::kLsp;
  // Left, top, width and height in pixels: 1 x 2 units from unit (1, 2) give {3840, 1080, 3840,
  // 1080}.
  window.wndrect = {column * kUnitWidth, row * kUnitHeight, columns * kUnitWidth, rows * kUnitHeight};
  SPATH_ROAD road;
  road.src = {signalOid, restype::kSignal, -1, sigtype::kDrgb, ""};
  window.spathroad.push_back(road);
  window.cube = rows * columns;
  return window;
}

// Scene number index of SceneNames.
std::shared_ptr<MODE_RESOURCE> Scene(std::size_t index, std::vector<MODE_WINDOW> windows) {
  auto scene = std::make_shared<MODE_RESOURCE>();
  scene->type = restype::kScene;
  scene->oid = SceneOid(index);
  scene->name = SceneNames()[index];
  scene->wallid = kWallOid;
  scene->window = std::move(windows);
  // A scene replaces whatever is open on its wall.
  for (std::int32_t type = wndtype::kLsp; type <= wndtype::kDvp; ++type) scene->closedwndtype.insert(type);
  return scene;
}

std::vector<PLACED_RECORD> Records(const std::string& matrixControl) {
  std::vector<PLACED_RECORD> records;
  std::vector<std::string> signals;
  const std::string signalRoot = GetTypeRootIdName(restype::kSignal);
  for (std::size_t g = 0; g < SignalGroups().size(); ++g) {
    auto group = std::make_shared<GROUP_RESOURCE>();
    group->type = restype::kGroup;
    group->oid = "ZEMB_GROUP.example" + std::to_string(g + 1);
    group->name = SignalGroups()[g].name;
    group->leaf = restype::kSignal;
    records.emplace_back(signalRoot, group);
    for (const std::string& name : SignalGroups()[g].signals) {
      auto signal = std::make_shared<SIGNAL_RESOURCE>();
      signal->type = restype::kSignal;
      // The number of oids collected so far is the next index, and it runs on across the groups:
      // after six cameras the second group starts at index 6, "ZEMB_SIGNAL.example7".
      signal->oid = SignalOid(signals.size());
      signal->name = name;
      signal->output = sigtype::kDrgb;
      records.emplace_back(group->oid, signal);
      signals.push_back(signal->oid);
    }
  }
  records.emplace_back(GetTypeRootIdName(restype::kMatrix),
                       MakeCabledMatrix(kMatrixOid, kMatrixName, kMatrixModel, matrixControl, kMatrixPorts, signals));

  StoredWall wall = MakeStoredWall("example", "COM" + std::to_string(kUnitCom), "T-707", kSide, kSide);
  wall.wall->name = kWallName;
  std::int32_t output = 1;
  ApplyDefaultChannels(wall.units, kMatrixOid, output);
  for (const auto& unit : wall.units) records.emplace_back(GetTypeRootIdName(restype::kUnit), unit);
  records.emplace_back(GetTypeRootIdName(restype::kWall), wall.wall);

  // Four cameras on the upper half of the wall; the first dispatch desk over the whole wall.
  const std::string sceneRoot = GetTypeRootIdName(restype::kScene);
  // The windows fill the two upper rows without overlapping: 4 + 1 + 1 + 2 = 8 units. Index 3, the
  // second car park camera, is not shown.
  records.emplace_back(sceneRoot, Scene(0, {SceneWindow(signals[0], 0, 0, 2, 2), SceneWindow(signals[1], 0, 2, 1, 1),
                                            SceneWindow(signals[2], 0, 3, 1, 1), SceneWindow(signals[4], 1, 2, 1, 2)}));
  records.emplace_back(sceneRoot, Scene(1, {SceneWindow(signals[6], 0, 0, kSide, kSide)}));

  auto plan = std::make_shared<PLAN_RESOURCE>();
  plan->type = restype::kScheme;
  plan->oid = "ZEMB_SCHEME.example";
  plan->name = kPlanName;
  plan->wallid = kWallOid;
  // Each name needs a scene stored above under the same index, or the plan would apply an oid that
  // no record has. Two names give four steps: scene, delay, scene, delay.
  for (std::size_t s = 0; s < SceneNames().size(); ++s) {
    plan->sequence.push_back({planaction::kApplyMode, 0, SceneOid(s)});
    plan->sequence.push_back({planaction::kDelay, kPlanDelayMs, ""});
  }
  records.emplace_back(GetTypeRootIdName(restype::kScheme), plan);
  return records;
}

}  // namespace

const std::vector<EXAMPLE_GROUP>& SignalGroups() {
  static const std::vector<EXAMPLE_GROUP> groups = {
      {"监控摄像机", {"大厅摄像机 1", "大厅摄像机 2", "停车场摄像机 1", "停车场摄像机 2", "门岗摄像机", "机房摄像机"}},
      {"调度电脑", {"调度席 1", "调度席 2", "调度席 3", "值班电脑", "会议电脑", "新闻频道"}}};
  return groups;
}

const std::vector<std::string>& SceneNames() {
  static const std::vector<std::string> names = {"四路监控", "调度全屏"};
  return names;
}

std::string MakeExampleStore(const fs::path& file, const std::string& matrixControl) {
  std::error_code ec;
  if (fs::exists(file, ec)) return file.string() + " is there already";
  const resdb::SchemaCreationResult created = resdb::CreateResourceDatabase(file, kDefaultAdminPassword);
  if (created.outcome != resdb::SchemaCreation::kCreated) return "the store cannot be created: " + created.error;
  std::string error = placed_records::StoreAll(file, Records(matrixControl));
  // A store whose records could not be written is not left behind, where it would stop the next
  // call at the check for an existing file. The outcome of the removal is ignored, so the caller
  // gets the reason the storing failed.
  if (!error.empty()) fs::remove(file, ec);
  return error;
}

}  // namespace example
