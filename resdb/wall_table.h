#pragma once
// Video walls (ZEMB_VWALL) with their display units (VWALL_UNIT_INFO), processors (VWALL_BHPROC_INFO) and
// the processors' output boards (VWALL_SIGBORADS). A unit or processor that no longer has its own row is
// not read back.
#include <string>
#include <vector>

#include "core/wall_records.h"
#include "resdb/resource_table.h"

class CWallResourceTable : public CLORQResourceTable {
 public:
  CWallResourceTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;
  // A listing of several tables holds every wall, and every unit when it lists units.
  void ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                           resdb::ListedChildRows& listed) override;

  static void ReadWallUnits(CppSQLite3DB& db, const std::string& wallOid, std::vector<WALL_LSP_ITEM>& lsp);
  static void ReadWallProcessors(CppSQLite3DB& db, const std::string& wallOid, std::vector<WALL_PRO_ITEM>& pro);
  static void ReadProcessorBoards(CppSQLite3DB& db, const std::string& wallOid, WALL_PRO_ITEM& proEntry);
  static void WriteWallUnits(CppSQLite3DB& db, const std::string& wallOid, const std::vector<WALL_LSP_ITEM>& lsp);
  static void WriteWallProcessors(CppSQLite3DB& db, const std::string& wallOid, const std::vector<WALL_PRO_ITEM>& pro);
  static void DeleteWallChildren(CppSQLite3DB& db, const std::string& wallOid);

 protected:
  // A listing reads the walls' rows first and then the child rows of up to resdb::kWallsPerStatement walls
  // with one statement per child table; ReadRecord reads one wall's with statements of its own.
  void ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out) override;
  void ReadChildRowsOf(CppSQLite3DB& db, bool detail, std::span<const LORQ_RESOURCE_PTR> records) override;
  std::size_t ChildRowBatch() const override;

 private:
  // The full record of the current row without its child rows.
  static std::shared_ptr<WALL_RESOURCE> ReadWallRow(const CppSQLite3Query& query);
};
