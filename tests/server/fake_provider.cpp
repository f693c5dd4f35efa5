/*
 * Implements the entries of a provider table over the containers of one global FakeStore. Entries
 * that write log the call, check for a failing key and pass a closure to Write, which runs it at
 * once or queues it on the connection; CloseConnection runs the queue once the commit has
 * succeeded. Entries that read ignore their connection and see committed rows, so a queued change
 * is invisible even to the connection that made it. Locks nest, for example when a queued write
 * calls Put, hence the recursive mutex.
 */
#include "fake_provider.h"

#include <algorithm>
#include <functional>

#include "core/group_record.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/text.h"

namespace {

std::unique_ptr<FakeStore> g_store = std::make_unique<FakeStore>();

constexpr RESULT_PAIR kDbOk{0, 0x40001};
// Returned for a failing key, while kDbNotFound is what ModRes gives for a record that is not
// stored.
constexpr RESULT_PAIR kDbFailed{0x1003, 0x40001};
constexpr RESULT_PAIR kDbNotFound{0x1001, 0x40001};

// A connection whose writes wait for its commit. The transaction is a real one; a deferred foreign key
// makes the commit fail when the store says so.
struct FakeConnection : CppSQLite3DB {
  // Kept in call order, so the later of two writes to one record wins. The closures are dropped
  // unrun when the commit fails.
  std::vector<std::function<void()>> pending;
};

// The cast is unchecked: it is valid only for pointers that came from OpenConnection.
FakeConnection* FakeConnectionOf(CppSQLite3DB* db) { return static_cast<FakeConnection*>(db); }

// Runs the write at once without a connection, else when the connection commits.
void Write(CppSQLite3DB* db, std::function<void()> apply) {
  if (!db) {
    apply();
    return;
  }
  FakeConnectionOf(db)->pending.push_back(std::move(apply));
}

// A lock_guard can be neither copied nor moved; returning it works because C++17 builds it
// directly in the caller's variable.
std::lock_guard<std::recursive_mutex> Lock() { return std::lock_guard<std::recursive_mutex>(Fake().mutex); }

// The caller owns the returned connection until it hands it to CloseConnection. Null means that
// the database could not be opened.
CppSQLite3DB* OpenConnection() {
  auto lock = Lock();
  Fake().calls.push_back("open");
  auto connection = std::make_unique<FakeConnection>();
  if (!connection->Open(":memory:")) return nullptr;
  connection->ExecDML(
      "pragma foreign_keys = on; create table parent(id integer primary key); "
      "create table child(pid integer references parent(id) deferrable initially deferred)");
  connection->BeginTransaction();
  // No parent 7 exists. The deferred constraint accepts the insert and is checked at the commit,
  // which then fails. The flag is read here, so setting it later does not affect a connection that
  // is already open.
  if (Fake().failCommit) connection->ExecDML("insert into child values(7)");
  return connection.release();
}

RESULT_PAIR CloseConnection(CppSQLite3DB* db) {
  auto lock = Lock();
  Fake().calls.push_back("close");
  // Takes ownership back, so the connection is deleted on both ways out.
  std::unique_ptr<FakeConnection> connection(FakeConnectionOf(db));
  if (connection->CommitTransaction() != 0) {
    // SQLite keeps the transaction open when a deferred constraint stops the commit, so it has to
    // be rolled back explicitly.
    connection->RollbackTransaction();
    return {0xFFFFFFFF, 0x40001};
  }
  // The lock is held for the whole queue, so other threads that use the lock see all of its
  // changes or none.
  for (auto& apply : connection->pending) apply();
  return kDbOk;
}

bool Matches(const LORQ_RESOURCE_PTR& stored, const LORQ_RESOURCE_PTR& request, bool byOid) {
  return byOid ? stored->oid == request->oid : stored->name == request->name;
}

// Splits the request list: rows found are appended to out, and inOut keeps the requests without a
// row in their old order. With only b stored, asking for a and b puts b into out and leaves a in
// inOut.
RESULT_PAIR ListByKeys(std::int32_t type, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out, bool byOid) {
  auto lock = Lock();
  Fake().calls.push_back(byOid ? "list-oids" : "list-names");
  LORQ_RESOURCE_LIST left;
  for (const auto& request : inOut) {
    // For a type not seen before, operator[] adds an empty list, so the reference is valid and
    // nothing is found.
    const auto& rows = Fake().stored[type];
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return Matches(row, request, byOid); });
    if (found == rows.end()) {
      left.push_back(request);
    } else {
      out.push_back(*found);
    }
  }
  inOut = left;
  return kDbOk;
}

// Leaves no entry in calls, unlike ListByOutput, so tests cannot count these listings there.
RESULT_PAIR ListAll(CppSQLite3DB*, const std::string&, std::int32_t type, bool, LORQ_RESOURCE_LIST& out) {
  auto lock = Lock();
  const auto& rows = Fake().stored[type];
  out.insert(out.end(), rows.begin(), rows.end());
  return kDbOk;
}

// The flags are a bit mask: 1 selects kApp, 2 kQunda and 4 kIpVideo, so 3 takes the first two.
// Flags of 0 and records that are not signals pass unfiltered.
bool OutputSelected(const LORQ_RESOURCE_PTR& record, int flags) {
  if (record->type != restype::kSignal || flags == 0) return true;
  const auto signal = RecordCast<BASE_SIGNAL_RESOURCE>(record);
  const std::int32_t output = signal ? signal->output : 0;
  return ((flags & 1) && output == sigtype::kApp) || ((flags & 2) && output == sigtype::kQunda) ||
         ((flags & 4) && output == sigtype::kIpVideo);
}

RESULT_PAIR ListByOutput(CppSQLite3DB*, std::int32_t type, int flags, LORQ_RESOURCE_LIST& out) {
  auto lock = Lock();
  Fake().calls.push_back("list-output " + std::to_string(type) + " " + std::to_string(flags));
  for (const auto& row : Fake().stored[type]) {
    if (OutputSelected(row, flags)) out.push_back(row);
  }
  return kDbOk;
}

RESULT_PAIR ListByGroup(CppSQLite3DB*, const std::string&, const std::string& group, bool, std::int32_t& leafOut,
                        LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut) {
  auto lock = Lock();
  const auto leaf = Fake().groupLeaf.find(group);
  // An unknown group leaves leafOut untouched, whereas GetGroupLeaf answers 0 for it.
  if (leaf != Fake().groupLeaf.end()) leafOut = leaf->second;
  for (const auto& [type, rows] : Fake().stored) {
    for (const auto& row : rows) {
      // Compares the direct parent only; members of nested groups are not followed. An empty group
      // name matches the records stored without a group.
      if (Fake().groupOf[row->oid] != group) continue;
      (type == restype::kGroup ? groupsOut : out).push_back(row);
    }
  }
  return kDbOk;
}

RESULT_PAIR ListByNames(CppSQLite3DB*, std::int32_t type, bool, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) {
  return ListByKeys(type, inOut, out, false);
}
RESULT_PAIR ListByOids(CppSQLite3DB*, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) {
  auto lock = Lock();
  if (!detail) ++Fake().briefOidLists;
  return ListByKeys(type, inOut, out, true);
}

bool FindFirst(RESDB_FIND_PREDICATE predicate, const void* context, std::int32_t type, LORQ_RESOURCE_PTR& found) {
  auto lock = Lock();
  for (const auto& row : Fake().stored[type]) {
    // The predicate runs under the lock and inside the loop over the rows, so it must not add or
    // remove rows of this type. Without a match, found keeps its value.
    if (predicate(&row, context)) {
      found = row;
      return true;
    }
  }
  return false;
}

std::int32_t GetGroupLeaf(CppSQLite3DB*, const std::string& group) {
  auto lock = Lock();
  const auto leaf = Fake().groupLeaf.find(group);
  return leaf == Fake().groupLeaf.end() ? 0 : leaf->second;
}

void AddRes(CppSQLite3DB* db, const std::string&, const std::string& group, const LORQ_RESOURCE_PTR& resource,
            RESULT_PAIR& result) {
  auto lock = Lock();
  const LORQ_RESOURCE_PTR record = resource;
  Fake().calls.push_back("add " + record->oid);
  if (Fake().failingKeys.count(record->oid)) {
    result = kDbFailed;
    return;
  }
  // The closure shares the record object with the caller, so changes made to it before the commit
  // are stored too. An OID that already exists is no error: Put replaces the row.
  Write(db, [record, group] { Fake().Put(record, group); });
  result = kDbOk;
}

void ModRes(CppSQLite3DB* db, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result, std::string& groupOut) {
  auto lock = Lock();
  const LORQ_RESOURCE_PTR record = resource;
  Fake().calls.push_back("modify " + record->oid);
  // Looks at committed rows only, so modifying a record added on the same open connection gives
  // kDbNotFound. This check precedes the one for failing keys and wins when both apply.
  if (!Fake().Has(record->type, record->oid)) {
    result = kDbNotFound;
    return;
  }
  if (Fake().failingKeys.count(record->oid)) {
    result = kDbFailed;
    return;
  }
  groupOut = Fake().groupOf[record->oid];
  Write(db, [record] {
    for (auto& row : Fake().stored[record->type]) {
      // Swaps the pointer in place, so the row keeps its position in the listing and its group.
      if (row->oid == record->oid) row = record;
    }
  });
  result = kDbOk;
}

// Callers hold the lock. Only the row goes; its entries in groupOf and groupLeaf stay.
void Erase(std::int32_t type, const std::string& oid) {
  auto& rows = Fake().stored[type];
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& row) { return row->oid == oid; }), rows.end());
}

void DelRes(CppSQLite3DB* db, const std::string&, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result,
            std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) {
  auto lock = Lock();
  const LORQ_RESOURCE_PTR record = resource;
  Fake().calls.push_back("delete " + record->oid);
  if (Fake().failingKeys.count(record->oid)) {
    result = kDbFailed;
    return;
  }
  // There is no check that the record exists: deleting an absent one succeeds, with an empty group
  // if none was ever noted.
  groupOut = Fake().groupOf[record->oid];
  // The first deletion that passes the check for failing keys uses up this list, even if its
  // commit fails later.
  LORQ_RESOURCE_LIST along = std::move(Fake().removedWithNextDelete);
  Fake().removedWithNextDelete.clear();
  if (removedOut) removedOut->insert(removedOut->end(), along.begin(), along.end());
  Write(db, [record, along] {
    Erase(record->type, record->oid);
    for (const auto& other : along) Erase(other->type, other->oid);
  });
  result = kDbOk;
}

RESULT_PAIR ListXmlUiModels(CppSQLite3DB*, const std::set<std::int32_t>& types, MODEL_LIST_MAP& out) {
  auto lock = Lock();
  for (const auto& [type, model] : Fake().xmlModels) {
    // A type without models gets no key in out, not an empty list.
    if (types.count(type)) out[type].push_back(model);
  }
  return kDbOk;
}

RESULT_PAIR GetXmlUi(CppSQLite3DB*, const std::vector<XML_UI_REQUEST>& requests, XML_UI_TEXT_MAP& out) {
  auto lock = Lock();
  Fake().calls.push_back("get-xml");
  for (const auto& request : requests) {
    const auto found = Fake().xmlUi.find({request.type, request.model});
    // A request without stored text is left out of the answer and is no error.
    if (found != Fake().xmlUi.end()) out[request.type].push_back({request.model, found->second});
  }
  return kDbOk;
}

// A keyed write: fails for a failing key, else runs at commit.
void KeyedWrite(CppSQLite3DB* db, const std::string& what, const std::string& key, RESULT_PAIR& result,
                std::function<void()> apply) {
  auto lock = Lock();
  // Logged before the check, so failed attempts show up in calls as well.
  Fake().calls.push_back(what + " " + key);
  if (Fake().failingKeys.count(key)) {
    result = kDbFailed;
    return;
  }
  Write(db, std::move(apply));
  result = kDbOk;
}

void SetXmlUi(CppSQLite3DB* db, std::int32_t type, const std::string& model, const std::string& xml, RESULT_PAIR& result) {
  // Captures by value because the closure may run at the commit, when the caller's strings can be
  // gone.
  KeyedWrite(db, "set-xml", model, result, [=] {
    // The model is listed only if it has no text yet, so replacing a text adds no second entry.
    if (!Fake().xmlUi.count({type, model})) Fake().xmlModels.push_back({type, model});
    Fake().xmlUi[{type, model}] = xml;
  });
}

void DelXmlUi(CppSQLite3DB* db, std::int32_t type, const std::string& model, RESULT_PAIR& result) {
  KeyedWrite(db, "del-xml", model, result, [=] { Fake().xmlUi.erase({type, model}); });
}

// Replaces inOut by the pairs found, in the order of the request; incoming texts are ignored and
// unknown keys dropped. This is the reverse of ListByKeys, where inOut keeps what was not found.
RESULT_PAIR GetKeyed(std::map<std::string, std::string>& rows, KEYED_TEXT_LIST& inOut) {
  auto lock = Lock();
  Fake().calls.push_back("get-keyed");
  KEYED_TEXT_LIST found;
  for (const auto& [key, text] : inOut) {
    const auto row = rows.find(key);
    if (row != rows.end()) found.push_back(*row);
  }
  inOut = found;
  return kDbOk;
}

RESULT_PAIR GetMatrixScript(CppSQLite3DB*, KEYED_TEXT_LIST& inOut) { return GetKeyed(Fake().scripts, inOut); }
void SetMatrixScript(CppSQLite3DB* db, const std::string& model, const std::string& script, RESULT_PAIR& result) {
  KeyedWrite(db, "set-script", model, result, [=] { Fake().scripts[model] = script; });
}
void DelMatrixScript(CppSQLite3DB* db, const std::string& model, RESULT_PAIR& result) {
  KeyedWrite(db, "del-script", model, result, [=] { Fake().scripts.erase(model); });
}
RESULT_PAIR GetCustomData(CppSQLite3DB*, KEYED_TEXT_LIST& inOut, bool) { return GetKeyed(Fake().customData, inOut); }
void SetCustomData(CppSQLite3DB* db, const std::string& oid, const std::string& data, RESULT_PAIR& result) {
  KeyedWrite(db, "set-data", oid, result, [=] { Fake().customData[oid] = data; });
}
void DelCustomData(CppSQLite3DB* db, const std::string& oid, RESULT_PAIR& result) {
  KeyedWrite(db, "del-data", oid, result, [=] { Fake().customData.erase(oid); });
}

}  // namespace

void FakeStore::Put(const LORQ_RESOURCE_PTR& record, const std::string& group) {
  std::lock_guard lock(mutex);
  // Erasing first keeps an OID unique within its type; a record that is put again moves to the end
  // of the listing.
  Erase(record->type, record->oid);
  stored[record->type].push_back(record);
  groupOf[record->oid] = group;
  if (const auto asGroup = RecordCast<GROUP_RESOURCE>(record)) groupLeaf[record->oid] = asGroup->leaf;
}

bool FakeStore::Has(std::int32_t type, const std::string& oid) { return Get(type, oid) != nullptr; }

LORQ_RESOURCE_PTR FakeStore::Get(std::int32_t type, const std::string& oid) {
  std::lock_guard lock(mutex);
  for (const auto& row : stored[type]) {
    if (row->oid == oid) return row;
  }
  return nullptr;
}

// Returns a copy, so a test can go through it while other threads go on adding calls.
std::vector<std::string> FakeStore::Calls() {
  std::lock_guard lock(mutex);
  return calls;
}

FakeStore& Fake() { return *g_store; }
// Destroys the old store together with its mutex, so no other thread may be inside an entry and
// references from Fake() become invalid. Queued closures call Fake() when they run, so a
// connection left open across a reset writes to the new store.
void ResetFake() { g_store = std::make_unique<FakeStore>(); }

std::shared_ptr<CResDB> MakeFakeProvider() {
  // The entries are free functions over Fake(), so providers made here share one store.
  auto table = std::make_unique<RESDB_PROVIDER_TABLE>();
  table->ResDBOpenConnection = OpenConnection;
  table->ResDBCloseConnection = CloseConnection;
  table->ResDBListAll = ListAll;
  table->ResDBListByOutput = ListByOutput;
  table->ResDBListByGroup = ListByGroup;
  table->ResDBListByNames = ListByNames;
  table->ResDBListByOids = ListByOids;
  table->ResDBFindFirst = FindFirst;
  table->ResDBGetGroupLeaf = GetGroupLeaf;
  table->ResDBAddRes = AddRes;
  table->ResDBModRes = ModRes;
  table->ResDBDelRes = DelRes;
  table->ResDBListXmlUiModels = ListXmlUiModels;
  table->ResDBGetXmlUi = GetXmlUi;
  table->ResDBSetXmlUi = SetXmlUi;
  table->ResDBDelXmlUi = DelXmlUi;
  table->ResDBGetMatrixScript = GetMatrixScript;
  table->ResDBSetMatrixScript = SetMatrixScript;
  table->ResDBDelMatrixScript = DelMatrixScript;
  table->ResDBSetCustomData = SetCustomData;
  table->ResDBGetCustomData = GetCustomData;
  table->ResDBDelCustomData = DelCustomData;
  return std::make_shared<CResDB>(table);
}
