#pragma once
// Between the table base and the device tables: the brief form of a device and the readers of the row
// layout every device table begins with (OID, NAME, MODEL, CTRLSTRING; the matrix family then EXTRA).
#include <functional>
#include <string>

#include "core/device_records.h"
#include "resdb/channel_ports.h"
#include "resdb/port_counts.h"
#include "resdb/resource_table.h"

class CLORQDeviceResourceTable : public CLORQResourceTable {
 public:
  using CLORQResourceTable::CLORQResourceTable;

  // A record is its row (FullRow, BriefRow) with its ports added (AddPorts), read here with the device's
  // own statements and in listings for many devices at once.
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) final;
  // By default a plain LORQ_DEVICE_RESOURCE with its port counts and output kind, whatever the device's class.
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) final;
  // Every column: "SELECT * FROM " T.
  void BriefSelect(std::string& out) const override;
  // In a listing of several tables the ports of every device come from one reading of each port table.
  void AskListedChildRows(std::span<const LORQ_RESOURCE_PTR> records, resdb::ListedChildRows& listed) override;
  void ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                           resdb::ListedChildRows& listed) override;

  // The leading columns and EXTRA.
  static void ReadDeviceRow(const CppSQLite3Query& query, LORQ_DEVICE_RESOURCE& record);
  // Removes the device's port rows of every kind.
  static void DeletePorts(CppSQLite3DB& db, const std::string& oid);

 protected:
  // The record of the current row without its ports; the default full record is none.
  virtual void FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out);
  virtual void BriefRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out);
  // Adds the ports of a record that FullRow (detail) or BriefRow made; PortTables says which port tables
  // that reads (resdb::PortRowBatch::Table flags). The default brief record takes its counts and kind.
  virtual void AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record);
  virtual unsigned PortTables(bool detail) const;
  // A listing's brief records, of a type whose brief records read port tables, take their counts and kind
  // (SetPortCounts) from aggregate statements, as the default AddPorts would give them.
  static void SetPortCounts(const resdb::PortCounts& counts, LORQ_RESOURCE& record);
  // The inputs and the "NORMAL" outputs with their counts, as every matrix-family record takes them.
  static void AddMatrixPorts(resdb::PortRows& ports, MATRIX_RESOURCE& record);

  void ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out) override;
  void ReadChildRowsOf(CppSQLite3DB& db, bool detail, std::span<const LORQ_RESOURCE_PTR> records) override;
  std::size_t ChildRowBatch() const override;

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
