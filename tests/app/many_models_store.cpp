#include "many_models_store.h"

#include <memory>
#include <vector>

#include "core/device_records.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "server/resource_mgr.h"
#include "spath/wall_units.h"
#include "spathgraph/port_records.h"

namespace many_models {
namespace {

constexpr const char* kSignalOid = "ZEMB_SIGNAL.cam1";
constexpr const char* kWallName = "chain";

std::string MatrixOid(int number) { return "ZEMB_MATRIX.m" + std::to_string(number); }
std::string ModelName(int number) { return "Model " + std::to_string(number); }

std::string Script(int number) {
  return "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, string &out code) {\n"
         "  code = '" + ModelMark(number) + "';\n}\n";
}

// Matrix number (from 1) of the chain: its input 1 is cabled to the output 1 of the one before it.
std::shared_ptr<MATRIX_RESOURCE> ChainMatrix(int number, const std::string& link) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = MatrixOid(number);
  matrix->name = "m" + std::to_string(number);
  matrix->type = restype::kMatrix;
  matrix->model = ModelName(number);
  matrix->ctrlstring = link;
  const SPATH_HEADWATER from = number == 1 ? SPATH_HEADWATER{kSignalOid, restype::kSignal, -1}
                                           : SPATH_HEADWATER{MatrixOid(number - 1), restype::kMatrix, 1};
  matrix->inport.push_back(In(1, {sigtype::kDrgb}, {from}));
  matrix->outport.push_back(Out(1, {sigtype::kDrgb}));
  return matrix;
}

std::shared_ptr<MODE_RESOURCE> WholeWallScene(const std::string& wallOid) {
  auto scene = std::make_shared<MODE_RESOURCE>();
  scene->type = restype::kScene;
  scene->oid = std::string("ZEMB_SCENE.") + kSceneName;
  scene->name = kSceneName;
  scene->wallid = wallOid;
  MODE_WINDOW& window = scene->window.emplace_back();
  window.type = wndtype::kLsp;
  window.wndrect = {0, 0, 1920, 1080};
  SPATH_ROAD road;
  road.src = {kSignalOid, restype::kSignal, -1, sigtype::kDrgb, ""};
  window.spathroad.push_back(road);
  window.cube = 1;
  for (std::int32_t type = wndtype::kLsp; type <= wndtype::kDvp; ++type) scene->closedwndtype.insert(type);
  return scene;
}

}  // namespace

std::string ModelMark(int model) { return std::to_string(model) + ";"; }

std::string SerialLink(int com) { return "Kelto://0.0.0.0/COM=" + std::to_string(com) + "&SETTING=9600"; }

std::string MakeStore(const std::filesystem::path& file, int models, const std::string& matrixLink, int unitCom) {
  const std::string path = file.string();
  if (resdb::CreateResourceDatabase(path, "583920").outcome != resdb::SchemaCreation::kCreated) {
    return "the store " + path + " cannot be created";
  }
  std::vector<LORQ_RESOURCE_PTR> records;
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = kSignalOid;
  signal->name = "cam1";
  signal->type = restype::kSignal;
  signal->output = sigtype::kDrgb;
  records.push_back(signal);
  for (int number = 1; number <= models; ++number) records.push_back(ChainMatrix(number, matrixLink));
  StoredWall wall = MakeStoredWall(kWallName, "COM" + std::to_string(unitCom), "T-707", 1, 1);
  std::int32_t output = 1;
  ApplyDefaultChannels(wall.units, models > 0 ? MatrixOid(models) : std::string(), output);
  records.insert(records.end(), wall.units.begin(), wall.units.end());
  records.push_back(wall.wall);
  records.push_back(WholeWallScene(wall.wall->oid));

  const auto provider = CResDB::CreateBuiltIn(&path);
  if (!provider) return "the store " + path + " cannot be opened";
  const RESDB_PROVIDER_TABLE& table = provider->Table();
  RESDB_PROVIDER_TABLE::Db db = table.ResDBOpenConnection();
  if (!db) return "the store " + path + " gives no connection";
  std::string error;
  for (const auto& record : records) {
    RESULT_PAIR result;
    table.ResDBAddRes(db, kLocalAdminOid, GetTypeRootIdName(record->type), record, result);
    if (result.Failed()) {
      error = "storing " + record->oid + " failed with code " + std::to_string(result.code);
      break;
    }
  }
  for (int number = 1; number <= models && error.empty(); ++number) {
    RESULT_PAIR result;
    table.ResDBSetMatrixScript(db, ModelName(number), Script(number), result);
    if (result.Failed()) error = "storing the script of " + ModelName(number) + " failed";
  }
  if (table.ResDBCloseConnection(db).Failed() && error.empty()) error = "the store " + path + " cannot be written";
  return error;
}

}  // namespace many_models
