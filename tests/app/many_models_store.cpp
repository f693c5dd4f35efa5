/*
 * Builds the records of a matrix chain, its wall and one scene in memory, then writes them with
 * the model scripts in a single call. Records refer to each other by text, so object ids and model
 * names come from shared helpers or constants. The store must be newly created before anything is
 * collected; a failure there ends the work with a message.
 */
#include "many_models_store.h"

#include <memory>
#include <vector>

#include "core/device_records.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "placed_records.h"
#include "resdb/schema.h"
#include "spath/wall_units.h"
#include "spathgraph/port_records.h"

namespace many_models {
namespace {

constexpr const char* kSignalOid = "ZEMB_SIGNAL.cam1";
constexpr const char* kWallName = "chain";

std::string MatrixOid(int number) { return "ZEMB_MATRIX.m" + std::to_string(number); }
std::string ModelName(int number) { return "Model " + std::to_string(number); }

std::string Script(int number) {
  // The script ignores its inputs and outputs and writes a constant, so the bytes sent tell which
  // model ran. The mark stands inside single quotes and must not contain one.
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
  // Matrix 1 takes the signal itself; matrix 3, for example, takes output 1 of ZEMB_MATRIX.m2.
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
  // Only the source is filled in; routing and destination keep their defaults.
  SPATH_ROAD road;
  road.src = {kSignalOid, restype::kSignal, -1, sigtype::kDrgb, ""};
  window.spathroad.push_back(road);
  window.cube = 1;
  // Both ends are included, so the type of the scene's own window is in the set too.
  for (std::int32_t type = wndtype::kLsp; type <= wndtype::kDvp; ++type) scene->closedwndtype.insert(type);
  return scene;
}

}  // namespace

// Model 12 gives "12;": the semicolon keeps marks sent back to back apart, as "1;2;" differs from
// "12;".
std::string ModelMark(int model) { return std::to_string(model) + ";"; }

std::string SerialLink(int com) { return "Kelto://0.0.0.0/COM=" + std::to_string(com) + "&SETTING=9600"; }

std::string MakeStore(const std::filesystem::path& file, int models, const std::string& matrixLink, int unitCom) {
  const std::string path = file.string();
  if (resdb::CreateResourceDatabase(path, "583920").outcome != resdb::SchemaCreation::kCreated) {
    return "the store " + path + " cannot be created";
  }
  std::vector<placed_records::PLACED_RECORD> records;
  const auto place = [&records](const LORQ_RESOURCE_PTR& record) {
    // The root name is derived from the type, so a record needs its type set before it is placed.
    records.emplace_back(GetTypeRootIdName(record->type), record);
  };
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = kSignalOid;
  signal->name = "cam1";
  signal->type = restype::kSignal;
  signal->output = sigtype::kDrgb;
  place(signal);
  std::vector<placed_records::MODEL_SCRIPT> scripts;
  for (int number = 1; number <= models; ++number) {
    place(ChainMatrix(number, matrixLink));
    // Stored under the same name that ChainMatrix puts in the matrix's model field; the two must
    // agree for the matrix to have its script.
    scripts.emplace_back(ModelName(number), Script(number));
  }
  StoredWall wall = MakeStoredWall(kWallName, "COM" + std::to_string(unitCom), "T-707", 1, 1);
  std::int32_t output = 1;
  // With 3 models the units are given ZEMB_MATRIX.m3, the end of the chain; with none, no matrix
  // is named.
  ApplyDefaultChannels(wall.units, models > 0 ? MatrixOid(models) : std::string(), output);
  for (const auto& unit : wall.units) place(unit);
  place(wall.wall);
  place(WholeWallScene(wall.wall->oid));
  return placed_records::StoreAll(file, records, scripts);
}

}  // namespace many_models
