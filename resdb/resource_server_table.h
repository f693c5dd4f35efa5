#pragma once
// External resource servers (ZEMB_THIRDRESOURCESERVER): a model text and an extra map, no child rows.
#include "core/device_records.h"
#include "resdb/resource_table.h"

class C3RdResourceServerTable : public CLORQResourceTable {
 public:
  C3RdResourceServerTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;
};
