/*
 * Declares the table class that maps a layout record to its main row and its position rows. The
 * overrides handle the main row and call the static helpers for the positions, which depend only
 * on the connection and the layout's OID.
 */
#pragma once
// Multi-device layouts (ZEMB_MDEVICE_LAYOUT) with the positions of their devices (MDEVICE_POSITION).
// Brief listings carry the positions too.
#include <string>
#include <vector>

#include "core/wall_records.h"
#include "resdb/resource_table.h"

class CMDeviceLayoutResourceTable : public CLORQResourceTable {
 public:
  CMDeviceLayoutResourceTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;

  // Adds to device, so pass an empty list to get just the stored positions.
  static void ReadLayoutPositions(CppSQLite3DB& db, const std::string& layoutOid, std::vector<MDEVICE_POS_ITEM>& device);
  // Replaces every stored position of the layout; call it within the write of the main row, so
  // that both change together.
  static void WriteLayoutPositions(CppSQLite3DB& db, const std::string& layoutOid,
                                   const std::vector<MDEVICE_POS_ITEM>& device);
  static void DeleteLayoutPositions(CppSQLite3DB& db, const std::string& layoutOid);
};
