// What the program's start reads from the store: the server core's components (device controllers, route
// graph, wall engines and the rest) started as the program starts them, over a store that holds every kind
// of device the start hands out, walls of units and processors, and cables between units and from
// processors. Each table's rows are read at most once, each port table with one statement.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_server.h"
#include "core/device_records.h"
#include "core/option_file.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/wall_records.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "spath/spath_module.h"
#include "spathgraph/spath_vistor.h"
#include "statement_rows.h"
#include "test_support.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

namespace {

// Kept small enough to trace by hand: 3 walls of 2 x 3 units make 18 unit records. There are as
// many matrices as units in one wall, so no two units of a wall share a matrix.
constexpr int kWalls = 3, kRows = 2, kColumns = 3, kMatrices = 6, kSignals = 40;

// Every input accepts the same two signal types; what differs is its channel number and the cables
// listed as its sources, of which it may have several.
SPATH_INPUT_DYNAMIC Input(int channel, std::vector<SPATH_HEADWATER> sources) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = channel;
  input.support = {sigtype::kVideo, sigtype::kHdmi};
  input.headwater = std::move(sources);
  return input;
}

SPATH_OUTPUT_STATIC Output(int channel) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = channel;
  output.support = {sigtype::kHdmi};
  output.availableinput = {1, 2, 3, 4};
  return output;
}

// The index wraps at kSignals, so any non-negative i names a stored signal: Signal(41) is
// "ZEMB_SIGNAL.s1".
std::string Signal(int i) { return "ZEMB_SIGNAL.s" + std::to_string(i % kSignals); }
// Row and column are joined without a separator, so the names stay distinct only while both are
// single digits: Unit(0, 1, 2) is "ZEMB_UNIT.w0-12".
std::string Unit(int wall, int row, int column) {
  return "ZEMB_UNIT.w" + std::to_string(wall) + "-" + std::to_string(row) + std::to_string(column);
}

// A store of every kind of device the start hands out, in the devices' own link to a serial line the test
// points nowhere.
class StoredDevices {
 public:
  explicit StoredDevices(const std::string& file) : file_(file) {
    EXPECT_EQ(resdb::CreateResourceDatabase(file_, "583920").outcome, resdb::SchemaCreation::kCreated);
    provider_ = CResDB::CreateBuiltIn(&file_);
    db_ = provider_ ? provider_->Table().ResDBOpenConnection() : nullptr;
    EXPECT_TRUE(db_);
  }
  // The test fills the store through a temporary, so this connection is closed at the end of that
  // statement, before the test opens the file itself.
  ~StoredDevices() {
    if (db_) provider_->Table().ResDBCloseConnection(db_);
  }

  // Records refer to each other by oid alone, so the names built here must match those the cables
  // and walls use. The processor comes early because its display list is copied into the first
  // wall at the end.
  void Fill() {
    for (int i = 0; i < kSignals; ++i) {
      auto signal = std::make_shared<SIGNAL_RESOURCE>();
      signal->output = sigtype::kHdmi;
      Store(signal, restype::kSignal, Signal(i));
    }
    auto processor = std::make_shared<PROCESSOR_RESOURCE>();
    processor->model = "Morvane Zav7000";
    processor->display = {{"10.0.0.5", {0, 0}, 1, 1}, {"10.0.0.5", {1, 0}, 1, 2}};
    processor->inport = {Input(1, {{Signal(1), restype::kSignal, -1}})};
    processor->outport = {Output(1)};
    Store(processor, restype::kProcessor, "ZEMB_PROCESSOR.p0");
    for (int i = 0; i < kMatrices; ++i) {
      auto matrix = Fed(std::make_shared<MATRIX_RESOURCE>(), i);
      // Only the first matrix is also cabled from output 1 of the processor, on an input beyond
      // the two that Fed gives it.
      if (i == 0) matrix->inport.push_back(Input(5, {{"ZEMB_PROCESSOR.p0", restype::kProcessor, 1}}));
      Store(matrix, restype::kMatrix, "ZEMB_MATRIX.m" + std::to_string(i));
    }
    // Both types are stored with the same record class; only the type number and the oid prefix
    // tell them apart.
    for (const auto& [type, name] : {std::pair{restype::kMDevice, "ZEMB_MDEVICE.d"}, std::pair{restype::kPreview, "ZEMB_PREVIEW.r"}}) {
      for (int i = 0; i < 2; ++i) {
        auto device = Fed(std::make_shared<MDEVICE_RESOURCE>(), i);
        device->inport.push_back(Input(5, {{"ZEMB_PROCESSOR.p0", restype::kProcessor, 1}}));
        Store(device, type, name + std::to_string(i));
      }
    }
    for (int i = 0; i < 2; ++i) {
      Store(Fed(std::make_shared<DVS_RESOURCE>(), i), restype::kDvs, "ZEMB_DVS.v" + std::to_string(i));
      Store(Fed(std::make_shared<NDECOLLATOR_RESOURCE>(), i), restype::kNDecollator, "ZEMB_NDECOLLATOR.n" + std::to_string(i));
      Store(Fed(std::make_shared<DISTRIBUTOR_RESOURCE>(), i), restype::kDistributor, "ZEMB_DISTRIBUTOR.t" + std::to_string(i));
      Store(Fed(std::make_shared<MARK_BOX_RESOURCE>(), i), restype::kLabelBox, "ZEMB_LABEL_BOX.b" + std::to_string(i));
      auto server = std::make_shared<Z3RD_RESOURCE_SERVER>();
      server->model = "platform";
      Store(server, restype::kResourceServer, "ZEMB_THIRDRESOURCESERVER.x" + std::to_string(i));
    }
    for (int w = 0; w < kWalls; ++w) {
      auto wall = std::make_shared<WALL_RESOURCE>();
      wall->row = kRows;
      wall->column = kColumns;
      wall->unitwidth = 1920;
      wall->unitheight = 1080;
      wall->wallwidth = 1920 * kColumns;
      wall->wallheight = 1080 * kRows;
      for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
          auto unit = std::make_shared<CUBE_RESOURCE>();
          unit->model = "T-707";
          // Row and column hold the size of the whole wall here; the unit's own position is in
          // index, column first.
          unit->row = kRows;
          unit->column = kColumns;
          unit->unitwidth = 1920;
          unit->unitheight = 1080;
          unit->index = {column, row};
          // Counts the units row by row and picks the cables. Row 1, column 2 gives 1 * 3 + 2 = 5,
          // hence matrix m5 and its output 1 + 5 % 4 = 2. The result stays within the four outputs
          // Fed gives a matrix.
          const int place = row * kColumns + column;
          std::vector<SPATH_HEADWATER> sources{{"ZEMB_MATRIX.m" + std::to_string(place % kMatrices), restype::kMatrix,
                                                1 + place % 4}};
          // The units of a row after the first are looped through from the unit before them.
          if (column > 0) sources.push_back({Unit(w, row, column - 1), restype::kUnit, 1});
          // Input 1 carries the matrix cable and, past the first column, the loop cable as a
          // second source; input 2 takes a signal directly.
          unit->inport = {Input(1, sources), Input(2, {{Signal(place), restype::kSignal, -1}})};
          unit->outport = {Output(1)};
          unit->signalchannel = {Output(1), Output(2)};
          unit->wndchannel = {Output(1), Output(2)};
          Store(unit, restype::kUnit, Unit(w, row, column));
          wall->lsp.push_back({Unit(w, row, column), {column, row}});
        }
      }
      // Only the first wall has a processor, so the other two cover walls made of units alone.
      if (w == 0) wall->pro = {{"ZEMB_PROCESSOR.p0", {0, 0}, {1, 0}, processor->display}};
      Store(wall, restype::kWall, "ZEMB_VWALL.w" + std::to_string(w));
    }
  }

 private:
  // Cables inputs 1 and 2 to two neighbouring signals and returns the same record, so the call can
  // stand inside Store. Outputs are set only for matrix records and those derived from them,
  // decided at compile time.
  template <class Record>
  std::shared_ptr<Record> Fed(std::shared_ptr<Record> device, int i) {
    device->model = "model";
    device->inport = {Input(1, {{Signal(i), restype::kSignal, -1}}), Input(2, {{Signal(i + 1), restype::kSignal, -1}})};
    if constexpr (std::is_base_of_v<MATRIX_RESOURCE, Record>) {
      device->outport = {Output(1), Output(2), Output(3), Output(4)};
    }
    return device;
  }
  void Store(const LORQ_RESOURCE_PTR& record, std::int32_t type, const std::string& oid) {
    record->type = type;
    record->oid = oid;
    // The name is the part after the first dot: "ZEMB_UNIT.w0-12" is named "w0-12".
    record->name = oid.substr(oid.find('.') + 1);
    // Gives device records the line that the test redirects through ZEMB_COM3; other records have
    // no control string to set.
    if (auto* device = dynamic_cast<BASE_DEVICE_RESOURCE*>(record.get())) device->ctrlstring = "COM3";
    RESULT_PAIR result;
    provider_->Table().ResDBAddRes(db_, kLocalAdminOid, GetTypeRootIdName(type), record, result);
    EXPECT_TRUE(result.Succeeded()) << oid;
  }

  std::string file_;
  std::shared_ptr<CResDB> provider_;
  CppSQLite3DB* db_ = nullptr;
};

// The sources of a graph node's input, by node name.
std::vector<std::string> SourcesOf(const std::string& node, std::int32_t port) {
  std::vector<std::string> names;
  const auto device = SPathGetVistor().FindDevice(node);
  // An unknown node or port gives an empty list, so the caller's comparison fails with a readable
  // difference instead of following a null pointer.
  if (!device || !device->FindInLink(port)) return names;
  for (const spath_port& source : device->FindInLink(port)->sources) names.push_back(source.Name());
  return names;
}

}  // namespace

// One start per process: the program's components are its singletons.
TEST(StartReads, EachStoredRowAtMostOnceAndEveryComponentHasItsRecords) {
  test_support::TempFolder work;
  const test_support::ScopedEnv workDir("ZEMB_WORK_DIR", work.Path().string());
  // Nothing creates this path in the fresh folder, so the devices' COM3 leads to no real line.
  const test_support::ScopedEnv nowhere("ZEMB_COM3", (work.Path() / "no-such-line").string());
  const std::filesystem::path previousOptions = GetOptionFilePath();
  SetOptionFilePath(work.Path() / "SERVERCONFIG.xml");
  const std::string store = (work.Path() / "Resource.db").string();
  StoredDevices(store).Fill();

  std::vector<std::string> tables;
  std::map<std::string, std::int64_t> stored;
  {
    // Row counts are taken before the start and in their own scope, so this connection is closed
    // and its queries are not among those counted below.
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open(store));
    for (auto q = db.ExecQuery("SELECT name FROM sqlite_master WHERE type = 'table';"); !q.Eof(); q.NextRow()) {
      tables.push_back(q.GetStringField(0));
    }
    for (const std::string& table : tables) stored[table] = db.ExecQuery("SELECT count(*) FROM " + table).GetInt64Field(0);
  }

  struct Read {
    std::int64_t rows = 0;
    std::int64_t statements = 0;
  };
  std::map<std::string, Read> read;
  std::string report;
  CEngineServer server;
  {
    // Counts only while this scope lasts, which holds nothing but the start; the figures are
    // copied out for the checks after it. The server is declared outside because it must live
    // until ServerUninit.
    const test_support::StatementRows counted;
    const ServerInitOutcome outcome = ServerInit(server.Components());
    ASSERT_FALSE(outcome.Failed()) << outcome.failedStep;
    for (const std::string& table : tables) read[table] = {counted.RowsOf(table), counted.StatementsOf(table)};
    report = counted.Report();
  }
  for (const std::string& table : tables) {
    // An upper bound, so a table the start does not read passes too. Reading the 18 units twice
    // would give 36 and fail.
    EXPECT_LE(read[table].rows, stored[table]) << table << " read more often than it holds rows:\n" << report;
  }
  // The row bound alone would accept 18 statements fetching one unit each; requiring a single
  // statement rules out such row by row loading.
  for (const char* table : {"INCHANNELPORT", "OUTCHANNELPORT", "ZEMB_UNIT", "ZEMB_MATRIX", "ZEMB_PROCESSOR",
                            "ZEMB_VWALL", "VWALL_UNIT_INFO", "BHPROCESSOR_SIGBORADS"}) {
    EXPECT_EQ(read[table].statements, 1) << table << "\n" << report;
  }
  // Exact counts show that the start really read the units, 3 * 2 * 3 = 18, and every input port,
  // so the bounds above are not met merely by reading nothing.
  EXPECT_EQ(read["ZEMB_UNIT"].rows, kWalls * kRows * kColumns);
  EXPECT_EQ(read["INCHANNELPORT"].rows, stored["INCHANNELPORT"]);

  // The wall engines hold their units and processors, the route graph the units' cables, also those
  // from another unit (whose record the graph's builder looks up) and from the processor.
  const auto wall = CMultiWall::Instance().GetWall("ZEMB_VWALL.w0");
  ASSERT_TRUE(wall);
  const auto layout = wall->Layout();
  EXPECT_EQ(layout->units.size(), static_cast<std::size_t>(kRows * kColumns));
  EXPECT_TRUE(layout->processorDevices.contains("ZEMB_PROCESSOR.p0"));
  const auto unitLayout = layout->unitDevices.find(Unit(0, 1, 2));
  ASSERT_NE(unitLayout, layout->unitDevices.end());
  EXPECT_EQ(unitLayout->second->resource->model, "T-707");
  // The cast must yield null: the engine's copy still has the model but is not the full unit
  // record.
  EXPECT_FALSE(dynamic_cast<const CUBE_RESOURCE*>(unitLayout->second->resource.get()))
      << "a wall engine keeps a unit without its ports";
  const std::int32_t interfacePort = 0x01020101;  // unit (2, 1), input 1
  // Unit (2, 1) is place 5, fed by matrix m5 and by the loop of the unit in column 1. The list is
  // in sorted order, "LOOP" before "ZEMB", because the sources are sorted before comparing.
  const std::vector<std::string> expected = {"LOOP|" + Unit(0, 1, 1), "ZEMB_MATRIX.m5"};
  std::vector<std::string> sources = SourcesOf("INTERFACE|" + Unit(0, 1, 2), interfacePort);
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, expected);
  EXPECT_TRUE(SPathGetVistor().FindDevice("ZEMB_MDEVICE.d0"));

  // Comes after the wall and graph checks, which look into the components while they are running.
  ServerUninit(server.Components());
  SetOptionFilePath(previousOptions);
}
