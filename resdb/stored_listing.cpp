/*
 * Reads the stored records of several types in three passes under one snapshot: the rows of each
 * table, then the child rows the tables asked for together, then the joining of those child rows
 * to their records. Tables, rows and askedPorts run parallel to types, so one index means the same
 * type in each of them. A failure does not stop the other types; the first one becomes the result.
 */
#include "resdb/stored_listing.h"

#include <exception>
#include <vector>

#include "platform/debug_output.h"
#include "resdb/db_result.h"
#include "resdb/listed_child_rows.h"
#include "resdb/read_snapshot.h"

namespace resdb {
namespace {
RESULT_PAIR Failure(const char* where, const std::exception& e) {
  platform::DebugOutput(std::string(where) + ": " + e.what());
  return DbResult(kFailed);
}
}  // namespace

RESULT_PAIR ListStoredResources(CppSQLite3DB& db, std::span<const std::int32_t> types, const TableOfType& tableOf,
                                int outputFlags, std::map<std::int32_t, LORQ_RESOURCE_LIST>& out) {
  RESULT_PAIR result = DbResult(kOk);
  // Keeps the first failure: later steps still run, but cannot replace it.
  const auto keep = [&](RESULT_PAIR step) {
    if (result.Succeeded() && step.Failed()) result = step;
  };
  std::vector<CLORQResourceTable*> tables;
  tables.reserve(types.size());
  // Only the address is kept, so the table that tableOf returns must outlive this call.
  for (const std::int32_t type : types) tables.push_back(&tableOf(type));
  const ReadSnapshot snapshot(db, true);
  // The rows of every table first: the child rows of one table may be read against another's records.
  std::vector<LORQ_RESOURCE_LIST> rows(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) keep(tables[i]->ListRowsByOutput(db, outputFlags, rows[i]));
  ListedChildRows listed;
  std::vector<bool> askedPorts(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // The count before and after shows whether this table asked for port rows, and so whether a
    // failed port read concerns it.
    const std::size_t before = listed.PortDevicesAsked();
    tables[i]->AskListedChildRows(rows[i], listed);
    askedPorts[i] = listed.PortDevicesAsked() > before;
  }
  bool portsRead = true;
  try {
    listed.Read(db);
  } catch (const std::exception& e) {
    keep(Failure("ListStoredResources: port rows", e));
    portsRead = false;
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    LORQ_RESOURCE_LIST& records = rows[i];
    if (askedPorts[i] && !portsRead) {
      records.clear();
      continue;
    }
    try {
      tables[i]->ReadListedChildRows(db, records, listed);
    } catch (const std::exception& e) {
      keep(Failure("ListStoredResources: child rows", e));
      records.clear();
      continue;
    }
    // Reached only by types that did not fail above, so a failed one adds no entry to out; records
    // already in the list stay in front of the new ones.
    LORQ_RESOURCE_LIST& list = out[types[i]];
    list.insert(list.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  }
  return result;
}
}  // namespace resdb
