#pragma once
// Display processors (ZEMB_PROCESSOR), their output boards and collection sources (BHPROCESSOR_SIGBORADS)
// and their ports.
#include <string>
#include <vector>

#include "resdb/device_table.h"

class CProcessorResourceTable : public CLORQDeviceResourceTable {
 public:
  CProcessorResourceTable();

  // A processor given to Update must exist; Insert refuses an OID or name already in use.
  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  // removedOut, when given, receives the full stored processor before it goes.
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;

  // The display and backup boards and the collection sources, with one statement.
  static void ReadBoards(CppSQLite3DB& db, const std::string& oid, BASE_PROCESSOR_RESOURCE& record);
  static void DeleteBoards(CppSQLite3DB& db, const std::string& oid);
  static void WriteBoards(CppSQLite3DB& db, const std::string& oid, const char* boardType,
                          const std::vector<PRO_DISPLAY_ITEM>& items);
  static void WriteCollect(CppSQLite3DB& db, const std::string& oid, const std::vector<std::string>& items);
  // A listing of several tables holds every processor: the board table is read whole.
  void ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                           resdb::ListedChildRows& listed) override;

 protected:
  // A full record reads its inputs and its "NORMAL" outputs; the brief one carries every column and the
  // board lists, but no ports.
  void FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) override;
  unsigned PortTables(bool detail) const override;
  // A listing reads the rows of its processors without their boards, and the boards of all of them after.
  void ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out) override;
  void ReadChildRowsOf(CppSQLite3DB& db, bool detail, std::span<const LORQ_RESOURCE_PTR> records) override;

 private:
  static void ReadProcessorColumns(const CppSQLite3Query& query, BASE_PROCESSOR_RESOURCE& record);
  // The record of the current row, full or brief, without its boards.
  LORQ_RESOURCE_PTR MakeRecord(const CppSQLite3Query& query, bool detail) const;
  // The same with its boards, read with the processor's own statement.
  LORQ_RESOURCE_PTR MakeRecordWithBoards(CppSQLite3DB& db, const CppSQLite3Query& query, bool detail) const;
  static void WriteChildren(CppSQLite3DB& db, const PROCESSOR_RESOURCE& processor);
};
