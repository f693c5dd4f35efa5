#pragma once
// Between the table base and the device tables: the brief form of a device and the readers of the row
// layout every device table begins with (OID, NAME, MODEL, CTRLSTRING; the matrix family then EXTRA).
#include <functional>
#include <string>

#include "core/device_records.h"
#include "resdb/resource_table.h"

class CLORQDeviceResourceTable : public CLORQResourceTable {
 public:
  using CLORQResourceTable::CLORQResourceTable;

  // A plain LORQ_DEVICE_RESOURCE with its port counts and output kind, whatever the device's class.
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  // Every column: "SELECT * FROM " T.
  void BriefSelect(std::string& out) const override;

  // The leading columns and EXTRA; for a record that holds no port lists also its counts and output kind,
  // the same as a full read would give.
  static void ReadDeviceRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_DEVICE_RESOURCE& record);
  // The full read every matrix-family record shares: the row, the inputs and the "NORMAL" outputs.
  static void ReadMatrixRecord(CppSQLite3DB& db, const CppSQLite3Query& query, MATRIX_RESOURCE& record);
  // Removes the device's port rows of every kind.
  static void DeletePorts(CppSQLite3DB& db, const std::string& oid);

 protected:
  using BindRow = std::function<void(CppSQLite3Statement&)>;
  using ChildRows = std::function<void()>;

  // The writes every device table shares, each one savepoint: the device's row, then its child rows. A
  // failing child row fails the whole write. Update reports {0x1001, 0x40001} and writes nothing when no
  // row has the OID; it leaves the device in its group (groupOut receives that group).
  RESULT_PAIR UpdateDevice(CppSQLite3DB& db, const std::string& oid, const std::string& updateSql,
                           const BindRow& bindRow, const ChildRows& writeChildren, std::string& groupOut);
  RESULT_PAIR InsertDevice(CppSQLite3DB& db, const std::string& insertSql, const BindRow& bindRow,
                           const ChildRows& writeChildren);
};
