#pragma once
// A provider table of the test's own over an in-memory store. Writes made on a connection become
// visible only when the connection's transaction was committed, so tests can see when a change reached
// the store. Every entry takes the store's lock, so threads may share it.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resdb/resdb_provider.h"

struct FakeStore {
  std::recursive_mutex mutex;
  std::map<std::int32_t, LORQ_RESOURCE_LIST> stored;  // committed records by type, in insertion order
  std::map<std::string, std::string> groupOf;          // OID -> parent group OID
  std::map<std::string, std::int32_t> groupLeaf;       // group OID -> member type
  std::map<std::string, std::string> scripts;          // model -> script
  std::map<std::string, std::string> customData;       // OID -> data
  std::vector<std::pair<std::int32_t, std::string>> xmlModels;  // (type, model) in listing order
  std::map<std::pair<std::int32_t, std::string>, std::string> xmlUi;
  LORQ_RESOURCE_LIST removedWithNextDelete;  // further records the next deletion takes along
  std::set<std::string> failingKeys;         // OIDs, models or data keys whose write fails with {0x1003, 0x40001}
  bool failCommit = false;                   // the next connections' commits fail
  std::vector<std::string> calls;            // "open", "close", "add <oid>", "list-output <type> <flags>", ...
  int briefOidLists = 0;                     // "list-oids" calls that asked for brief records

  // Stores a record as committed.
  void Put(const LORQ_RESOURCE_PTR& record, const std::string& group = "");
  bool Has(std::int32_t type, const std::string& oid);
  LORQ_RESOURCE_PTR Get(std::int32_t type, const std::string& oid);
  std::vector<std::string> Calls();
};

// The one store the fake entries use; Reset empties it.
FakeStore& Fake();
void ResetFake();

// A provider with every entry the manager calls (entry 39 left out, as the built-in provider does).
std::shared_ptr<CResDB> MakeFakeProvider();
