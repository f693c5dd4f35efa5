/*
 * Declares a table class whose overrides keep listing, lookup and write calls away from the
 * database. Code that works through the base type can then hold this kind beside the real tables
 * without a special case. A database operation added to the base needs an override here too, or
 * the base version will run for this kind.
 */
#pragma once
#include "resdb/resource_table.h"

// A table that stores nothing: the DVR kind. Lists find nothing and writes are not supported.
class CDVRResourceTable : public CLORQResourceTable {
 public:
  // The type code is the caller's choice; the class fixes none itself.
  explicit CDVRResourceTable(std::int32_t type);
  RESULT_PAIR ListByGroup(CppSQLite3DB&, const std::string&, const std::string&, bool, LORQ_RESOURCE_LIST&) override;
  RESULT_PAIR ListPage(CppSQLite3DB&, const std::string&, const std::string&, bool, int, bool,
                       LORQ_RESOURCE_LIST&) override;
  RESULT_PAIR ListByOutput(CppSQLite3DB&, int, LORQ_RESOURCE_LIST&) override;
  RESULT_PAIR ListRowsByOutput(CppSQLite3DB&, int, LORQ_RESOURCE_LIST&) override;
  RESULT_PAIR ListAll(CppSQLite3DB&, const std::string&, bool, LORQ_RESOURCE_LIST&) override;
  RESULT_PAIR ListByNames(CppSQLite3DB&, bool, LORQ_RESOURCE_LIST&, LORQ_RESOURCE_LIST&) override;
  RESULT_PAIR ListByOids(CppSQLite3DB&, bool, LORQ_RESOURCE_LIST&, LORQ_RESOURCE_LIST&) override;
  std::int32_t GetGroupLeaf(CppSQLite3DB&, const std::string&) override;
  // The writes give a nonzero code and leave their output parameters unset.
  RESULT_PAIR Update(CppSQLite3DB&, const LORQ_RESOURCE_PTR&, std::string&) override;
  RESULT_PAIR Insert(CppSQLite3DB&, const std::string&, const std::string&, const LORQ_RESOURCE_PTR&) override;
  RESULT_PAIR Replace(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&) override;
  RESULT_PAIR Delete(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&, std::string&,
                     LORQ_RESOURCE_LIST*) override;
  RESULT_PAIR Move(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&, std::string&) override;
  RESULT_PAIR Search(CppSQLite3DB&, const std::string&, int, bool, const std::vector<std::string>&,
                     LORQ_RESOURCE_LIST&) override;
  bool FindFirst(CppSQLite3DB&, const FindPredicate&, LORQ_RESOURCE_PTR&) override;
};
