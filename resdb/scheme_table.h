#pragma once
// Schemes (ZEMB_SCHEME) with their steps (SCHEME_EVENT, one row per step in the order of the sequence).
// A restricted user who creates a scheme is granted it; deleting it withdraws his grant.
#include <string>
#include <vector>

#include "core/scene_records.h"
#include "resdb/resource_table.h"

class CPlanResourceTable : public CLORQResourceTable {
 public:
  CPlanResourceTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;

  static void ReadSchemeSteps(CppSQLite3DB& db, const std::string& oid, std::vector<PLAN_STEP>& steps);
  static void DeleteSchemeSteps(CppSQLite3DB& db, const std::string& oid);
  static void WriteSchemeSteps(CppSQLite3DB& db, const std::string& oid, const std::vector<PLAN_STEP>& steps);
};
