#pragma once
// An installation stored in a work folder before the program starts: Resource.db with walls of display
// units, matrices and signals, the matrix scripts, and the option file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "server/resource_mgr.h"

namespace stored_installation {

// A display unit's link to a local serial line (through the serial-port service's address form).
inline std::string SerialUnitLink(int com) {
  return "Kelto://127.0.0.1:5962/COM=" + std::to_string(com) + "&SETTING=9600,N,8,1";
}
// A display unit's link to the controller service's system systemId.
inline std::string ServiceUnitLink(int systemId) { return "Hestra://127.0.0.1:5800/SYSID=" + std::to_string(systemId); }

class StoredInstallation {
 public:
  explicit StoredInstallation(std::filesystem::path work) : work_(std::move(work)), file_((work_ / "Resource.db").string()) {
    EXPECT_EQ(resdb::CreateResourceDatabase(file_, "583920").outcome, resdb::SchemaCreation::kCreated);
  }

  // A wall of rows x columns "T-707" units, all on one link; unit "ZEMB_UNIT.<wall name><row><column>" sits
  // in its cell, which is also its place in the display-unit library.
  void AddUnitWall(const std::string& name, int rows, int columns, const std::string& link) {
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->type = restype::kWall;
    wall->oid = "ZEMB_VWALL." + name;
    wall->name = name;
    wall->row = rows;
    wall->column = columns;
    wall->unitwidth = 1920;
    wall->unitheight = 1080;
    wall->wallwidth = 1920 * columns;
    wall->wallheight = 1080 * rows;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        auto unit = std::make_shared<CUBE_RESOURCE>();
        unit->type = restype::kUnit;
        unit->name = name + std::to_string(row) + std::to_string(column);
        unit->oid = "ZEMB_UNIT." + unit->name;
        unit->model = "T-707";
        unit->ctrlstring = link;
        unit->row = rows;
        unit->column = columns;
        unit->unitwidth = 1920;
        unit->unitheight = 1080;
        unit->index = {column, row};
        Store("ZEMB_UNIT.ROOT.ID", unit);
        wall->lsp.push_back({unit->oid, GRID_POINT{column, row}});
      }
    }
    Store("ZEMB_VWALL.ROOT.ID", wall);
  }

  void AddMatrix(const std::string& name, const std::string& model, const std::string& link) {
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->type = restype::kMatrix;
    matrix->oid = "ZEMB_MATRIX." + name;
    matrix->name = name;
    matrix->model = model;
    matrix->ctrlstring = link;
    matrix->inportcount = matrix->outportcount = 16;
    Store("ZEMB_MATRIX.ROOT.ID", matrix);
  }

  void AddSignal(const std::string& name) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->type = restype::kSignal;
    signal->oid = "ZEMB_SIGNAL." + name;
    signal->name = name;
    signal->output = sigtype::kHdmi;
    Store("ZEMB_SIGNAL.ROOT.ID", signal);
  }

  void SetMatrixScript(const std::string& model, const std::string& script) {
    WithConnection([&](const RESDB_PROVIDER_TABLE& table, RESDB_PROVIDER_TABLE::Db db) {
      RESULT_PAIR result;
      table.ResDBSetMatrixScript(db, model, script, result);
      EXPECT_FALSE(result.Failed()) << model;
    });
  }

  // SERVERCONFIG.xml with these option values.
  void WriteOptions(const std::vector<std::pair<std::string, std::string>>& options) const {
    std::ofstream out(work_ / "SERVERCONFIG.xml");
    out << "<?xml version=\"1.0\"?>\n<serverconfig><config>";
    for (const auto& [key, value] : options) out << "<item oid=\"" << key << "\" value=\"" << value << "\"/>";
    out << "</config></serverconfig>\n";
  }

 private:
  template <typename Use>
  void WithConnection(Use use) {
    const auto provider = CResDB::CreateBuiltIn(&file_);
    ASSERT_TRUE(provider);
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    use(table, db);
    table.ResDBCloseConnection(db);
  }
  void Store(const std::string& group, const LORQ_RESOURCE_PTR& record) {
    WithConnection([&](const RESDB_PROVIDER_TABLE& table, RESDB_PROVIDER_TABLE::Db db) {
      RESULT_PAIR result;
      table.ResDBAddRes(db, kLocalAdminOid, group, record, result);
      EXPECT_FALSE(result.Failed()) << record->oid;
    });
  }

  std::filesystem::path work_;
  std::string file_;
};

}  // namespace stored_installation
