#pragma once
// Decollators: stored like matrices, plus their layout: per output its grid position (NDECOLLATOR) and the
// windows it shows, one per input (NDECOLLATOR_WINDOW).
#include <string>
#include <vector>

#include "resdb/matrix_tables.h"

class CNDecollatorResourceTable : public CMatrixResourceTable {
 public:
  CNDecollatorResourceTable();

  // The layout in output order, each output's windows in input order; entries holding a NULL or -1 are
  // skipped.
  static void ReadDecollator(CppSQLite3DB& db, const std::string& oid, std::vector<DECOLLATOR_ITEM>& items);
  static void WriteDecollator(CppSQLite3DB& db, const std::string& oid, const std::vector<DECOLLATOR_ITEM>& items);
  static void DeleteDecollator(CppSQLite3DB& db, const std::string& oid);

 protected:
  // A full record reads its layout with its row.
  void FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  std::shared_ptr<const MDEVICE_RESOURCE> Writable(const LORQ_RESOURCE_PTR& record) const override;
  void WriteChildren(CppSQLite3DB& db, const MDEVICE_RESOURCE& device) const override;
  void DeleteChildren(CppSQLite3DB& db, const std::string& oid) const override;
  std::shared_ptr<MATRIX_RESOURCE> NewRecord() const override;
};
