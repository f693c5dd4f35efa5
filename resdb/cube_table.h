#pragma once
// Display units (ZEMB_UNIT) with their engine versions and their ports: the inputs, and three output lists
// ("NORMAL" outputs, "Signal" channels, "Window" channels). Unit names need not be unique.
#include "resdb/device_table.h"

class CCubeResourceTable : public CLORQDeviceResourceTable {
 public:
  CCubeResourceTable();

  // A unit given to Update must exist; Insert refuses an OID already in use.
  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  // Removes the unit with this OID only, never another that shares its name.
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;

  // Many OIDs at once (the units of every wall) are looked for in one pass over the table in its stored
  // order instead of key by key through the OID index, which costs several times a row's read per key; a
  // pass gives the records found in the order their OIDs were first asked for (the index promises no order).
  RESULT_PAIR ListByOids(CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) override;

  static void ReadCubeRow(const CppSQLite3Query& query, BASE_CUBE_RESOURCE& record);
  // A listing of several tables holds every unit: the walls' unit rows take their OIDs from it.
  void AskListedChildRows(std::span<const LORQ_RESOURCE_PTR> records, resdb::ListedChildRows& listed) override;

 protected:
  // A full record reads its inputs and its three output lists; the brief one is the unit's columns
  // without ports.
  void FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) override;
  unsigned PortTables(bool detail) const override;

 private:
  // Whether a pass over the table reads brief records of that many OIDs for less than the index does.
  bool PassPays(CppSQLite3DB& db, bool detail, std::size_t keys) const;
  static void WriteChildren(CppSQLite3DB& db, const CUBE_RESOURCE& unit);
};
