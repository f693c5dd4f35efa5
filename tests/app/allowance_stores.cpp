/*
 * Builds signal, matrix and wall records in memory and writes them to the database file it is
 * given; the two scenes are only built and returned, for the caller to store or recall. Records
 * and scenes refer to each other by oid alone, so both sides take their oids from the same small
 * functions. The rack needs the main road's records in the file beforehand, because its last step
 * rewrites the matrix already stored there.
 */
#include "allowance_stores.h"

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "main_road_installation.h"
#include "resdb/resdb_provider.h"
#include "spath/wall_units.h"

namespace allowance_stores {
namespace {

constexpr int kPorts = MainRoadInstallation::kSignals;

std::shared_ptr<SIGNAL_RESOURCE> MakeSignal(const std::string& oid, const std::string& name) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = oid;
  signal->name = name;
  signal->type = restype::kSignal;
  signal->output = sigtype::kDrgb;
  return signal;
}

// Makes the main road's matrix the last of the rack: its signals give way to rack5's output 1 on its input 1.
bool PutMainBehindTheRack(const std::string& file) {
  const auto provider = CResDB::CreateBuiltIn(&file);
  if (!provider) return false;
  const auto& table = provider->Table();
  auto* db = table.ResDBOpenConnection();
  LORQ_RESOURCE_LIST asked{std::make_shared<LORQ_RESOURCE>(MainRoadInstallation::MatrixOid(), restype::kMatrix, "")};
  LORQ_RESOURCE_LIST found;
  table.ResDBListByOids(db, restype::kMatrix, true, asked, found);
  const auto stored = found.empty() ? nullptr : std::dynamic_pointer_cast<MATRIX_RESOURCE>(found.front());
  RESULT_PAIR result{1, 0};
  if (stored) {
    // Rebuilt under the same oid with an empty signal list, which drops the signals from its
    // inputs. Only the name, model and control string are carried over from the stored record.
    auto main = MakeCabledMatrix(stored->oid, stored->name, stored->model, stored->ctrlstring, kPorts, {});
    main->inport[0].headwater = {{RackMatrixOid(5), restype::kMatrix, 1}};
    std::string group;
    table.ResDBModRes(db, main, result, group);
  }
  // The close comes first in the condition, so the connection is closed even when the change
  // failed or no matrix was found.
  return table.ResDBCloseConnection(db).Succeeded() && !result.Failed();
}

}  // namespace

// MakeStoredWall is given only the name "second", so this oid must match the one it gives the
// wall, or the scene's part points at no wall.
std::string SecondWallOid() { return "ZEMB_VWALL.second"; }
std::string OtherMatrixOid() { return "ZEMB_MATRIX.other"; }
std::string FarSignal(int n) { return "ZEMB_SIGNAL.far" + std::to_string(n); }

bool StoreSecondWall(const std::string& file, const std::string& otherControl) {
  LORQ_RESOURCE_LIST records;
  std::vector<std::string> signals;
  for (int n = 1; n <= 4; ++n) {
    records.push_back(MakeSignal(FarSignal(n), "far" + std::to_string(n)));
    signals.push_back(FarSignal(n));
  }
  records.push_back(MakeCabledMatrix(OtherMatrixOid(), "other", "Creator", otherControl, kPorts, signals));
  StoredWall wall = MakeStoredWall("second", "COM" + std::to_string(kSecondCom), "T-707", 2, 2);
  std::int32_t output = 1;
  ApplyDefaultChannels(wall.units, OtherMatrixOid(), output);
  records.push_back(wall.wall);
  records.insert(records.end(), wall.units.begin(), wall.units.end());
  return MainRoadInstallation::StoreIntoGroup(file, "", records);
}

std::shared_ptr<MODE_RESOURCE> TwoWallScene(const std::string& name) {
  using W = MainRoadInstallation::SCENE_WINDOW;
  auto scene = MainRoadInstallation::Scene(name, {W{1, MainRoadInstallation::Cells(0, 0, 1, 1)}});
  MODE_SUBWALL_ITEM& part = scene->slavemode.emplace_back();
  part.wallid = SecondWallOid();
  part.closedwndtype = scene->closedwndtype;
  // A copy of the main wall's window, so the two differ only in their source: cam1 there, far1
  // here.
  MODE_WINDOW window = scene->window.front();
  window.spathroad.front().src.oid = FarSignal(1);
  part.window.push_back(window);
  return scene;
}

std::string RackMatrixOid(int n) { return "ZEMB_MATRIX.rack" + std::to_string(n); }

bool AddMatrixRack(const std::string& file, const std::vector<std::string>& controls) {
  // The loop below reads controls[0] to controls[4], and the main matrix is cabled to rack5, so
  // another count is refused before anything is stored.
  if (controls.size() != 5) return false;
  std::vector<std::string> cameras;
  for (int n = 1; n <= kPorts; ++n) cameras.push_back(MainRoadInstallation::Signal(n));
  LORQ_RESOURCE_LIST rack;
  for (int n = 1; n <= 5; ++n) {
    const std::string& control = controls[static_cast<std::size_t>(n - 1)];
    auto matrix = MakeCabledMatrix(RackMatrixOid(n), "rack" + std::to_string(n), "Creator", control, kPorts,
                                   n == 1 ? cameras : std::vector<std::string>{});
    // Index 0 is input 1: for n = 3, rack3's input 1 takes output 1 of rack2.
    if (n > 1) matrix->inport[0].headwater = {{RackMatrixOid(n - 1), restype::kMatrix, 1}};
    rack.push_back(matrix);
  }
  // The main matrix gives up its signals only once the rack that takes them over is stored.
  return MainRoadInstallation::StoreIntoGroup(file, "", rack) && PutMainBehindTheRack(file);
}

std::shared_ptr<MODE_RESOURCE> RackScene(const std::string& name) {
  using W = MainRoadInstallation::SCENE_WINDOW;
  return MainRoadInstallation::Scene(name, {W{1, MainRoadInstallation::Cells(0, 0, 1, 1)}});
}

}  // namespace allowance_stores
