/*
 * Answers the table operations without touching the database. List and search calls return
 * kNothing and leave the caller's list as it was, while writes return kNotSupported, so a caller
 * can tell an empty result from a refused change. No state is kept between calls.
 */
#include "resdb/dvr_table.h"

#include "resdb/db_result.h"

namespace {
// Code 0 like kOk, but with module 0, so it is not the same pair as DbResult(kOk).
constexpr RESULT_PAIR kNothing{0, 0};
// Every write gives this pair whatever its arguments, even for a null record.
const RESULT_PAIR kNotSupported = resdb::DbResult(resdb::kCannotOpen);
}  // namespace

CDVRResourceTable::CDVRResourceTable(std::int32_t type) : CLORQResourceTable(type) {}

RESULT_PAIR CDVRResourceTable::ListByGroup(CppSQLite3DB&, const std::string&, const std::string&, bool,
                                           LORQ_RESOURCE_LIST&) {
  return kNothing;
}
RESULT_PAIR CDVRResourceTable::ListPage(CppSQLite3DB&, const std::string&, const std::string&, bool, int, bool,
                                        LORQ_RESOURCE_LIST&) {
  return kNothing;
}
RESULT_PAIR CDVRResourceTable::ListByOutput(CppSQLite3DB&, int, LORQ_RESOURCE_LIST&) { return kNothing; }
RESULT_PAIR CDVRResourceTable::ListRowsByOutput(CppSQLite3DB&, int, LORQ_RESOURCE_LIST&) { return kNothing; }
RESULT_PAIR CDVRResourceTable::ListAll(CppSQLite3DB&, const std::string&, bool, LORQ_RESOURCE_LIST&) {
  return kNothing;
}
RESULT_PAIR CDVRResourceTable::ListByNames(CppSQLite3DB&, bool, LORQ_RESOURCE_LIST&, LORQ_RESOURCE_LIST&) {
  return kNothing;
}
RESULT_PAIR CDVRResourceTable::ListByOids(CppSQLite3DB&, bool, LORQ_RESOURCE_LIST&, LORQ_RESOURCE_LIST&) {
  return kNothing;
}
// Zero is what GroupToWrite in the group table takes as no member kind.
std::int32_t CDVRResourceTable::GetGroupLeaf(CppSQLite3DB&, const std::string&) { return 0; }
RESULT_PAIR CDVRResourceTable::Update(CppSQLite3DB&, const LORQ_RESOURCE_PTR&, std::string&) { return kNotSupported; }
RESULT_PAIR CDVRResourceTable::Insert(CppSQLite3DB&, const std::string&, const std::string&,
                                      const LORQ_RESOURCE_PTR&) {
  return kNotSupported;
}
RESULT_PAIR CDVRResourceTable::Replace(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&) {
  return kNotSupported;
}
// Neither output is set, so groupOut keeps whatever the caller had in it.
RESULT_PAIR CDVRResourceTable::Delete(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&, std::string&,
                                      LORQ_RESOURCE_LIST*) {
  return kNotSupported;
}
RESULT_PAIR CDVRResourceTable::Move(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&, std::string&) {
  return kNotSupported;
}
RESULT_PAIR CDVRResourceTable::Search(CppSQLite3DB&, const std::string&, int, bool, const std::vector<std::string>&,
                                      LORQ_RESOURCE_LIST&) {
  return kNothing;
}
bool CDVRResourceTable::FindFirst(CppSQLite3DB&, const FindPredicate&, LORQ_RESOURCE_PTR& found) {
  // Clears a record left from an earlier search, so false and an empty record go together; the
  // predicate is not called.
  found.reset();
  return false;
}
