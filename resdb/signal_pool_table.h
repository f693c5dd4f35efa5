/*
 * Declares the table class that reads and writes signal pools together with their member lists.
 * The overrides handle whole pool records and call the static helpers for the member rows, which
 * take just a connection and a pool OID.
 */
#pragma once
// Signal pools (ZEMB_SIGNALPOOL) and their member signals (SIGNALCIRCLELIST), each signal once, in the
// order of the pool's list.
#include <string>
#include <vector>

#include "core/signal_records.h"
#include "resdb/resource_table.h"

class CSignalPoolResourceTable : public CLORQResourceTable {
 public:
  CSignalPoolResourceTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;

  // Adds to signals without clearing it first.
  static void ReadPoolSignals(CppSQLite3DB& db, const std::string& poolOid, std::vector<std::string>& signals);
  static void DeletePoolSignals(CppSQLite3DB& db, const std::string& poolOid);
  // Replaces the stored list, and repeated signals are written once.
  static void WritePoolSignals(CppSQLite3DB& db, const std::string& poolOid, const std::vector<std::string>& signals);
};
