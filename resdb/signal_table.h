#pragma once
// Signals (ZEMB_SIGNAL). A signal name is unique in the whole table.
#include "core/signal_records.h"
#include "resdb/resource_table.h"

class CSignalResourceTable : public CLORQResourceTable {
 public:
  CSignalResourceTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;

  // Columns 0 to 3, 6 and 7 of a signal row (not EXTRA, not GROUPID).
  static void ReadSignalFields(const CppSQLite3Query& query, BASE_SIGNAL_RESOURCE& record);
};
