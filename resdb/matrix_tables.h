#pragma once
// The matrix family: multi-devices and previews (inputs only), matrices, DVS devices, distributors and
// label boxes (inputs and outputs). Each type has its own table with the same columns: OID, NAME, MODEL,
// CTRLSTRING, EXTRA, GROUPID. Decollators, which add a layout, are in decollator_table.h.
#include <memory>

#include "resdb/device_table.h"

class CMDeviceResourceTable : public CLORQDeviceResourceTable {
 public:
  CMDeviceResourceTable();

  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;

 protected:
  explicit CMDeviceResourceTable(std::int32_t type);
  // A full record reads its inputs.
  void FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) override;
  unsigned PortTables(bool detail) const override;
  // The record as this table writes it; null for a record of a class the table does not store.
  virtual std::shared_ptr<const MDEVICE_RESOURCE> Writable(const LORQ_RESOURCE_PTR& record) const;
  // The rows a device keeps beside its own: written after it, removed with it.
  virtual void WriteChildren(CppSQLite3DB& db, const MDEVICE_RESOURCE& device) const;
  virtual void DeleteChildren(CppSQLite3DB& db, const std::string& oid) const;
};

class CPreviewResourceTable : public CMDeviceResourceTable {
 public:
  CPreviewResourceTable();
};

class CMatrixResourceTable : public CMDeviceResourceTable {
 public:
  CMatrixResourceTable();

 protected:
  explicit CMatrixResourceTable(std::int32_t type);
  // A full record reads its inputs and its "NORMAL" outputs.
  void FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) override;
  unsigned PortTables(bool detail) const override;
  std::shared_ptr<const MDEVICE_RESOURCE> Writable(const LORQ_RESOURCE_PTR& record) const override;
  void WriteChildren(CppSQLite3DB& db, const MDEVICE_RESOURCE& device) const override;
  // A new full record of the table's class.
  virtual std::shared_ptr<MATRIX_RESOURCE> NewRecord() const;
};

class CDvsResourceTable : public CMatrixResourceTable {
 public:
  CDvsResourceTable();

 protected:
  std::shared_ptr<MATRIX_RESOURCE> NewRecord() const override;
};

class CDistributorResourceTable : public CMatrixResourceTable {
 public:
  CDistributorResourceTable();

 protected:
  std::shared_ptr<MATRIX_RESOURCE> NewRecord() const override;
};

class CMarkBoxResourceTable : public CMatrixResourceTable {
 public:
  CMarkBoxResourceTable();

 protected:
  std::shared_ptr<MATRIX_RESOURCE> NewRecord() const override;
};
