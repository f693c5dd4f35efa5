// The provider table and CResDB over the built-in store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/group_record.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "core/vocabularies.h"
#include "core/wall_records.h"
#include "device_records.h"
#include "resdb/db_result.h"
#include "resdb/resdb_provider.h"
#include "statement_rows.h"
#include "resdb/schema.h"
#include "test_support.h"

namespace {
using resdb::DbResult;

// The caller whose rights the listings are checked against. It sees the records these tests store,
// while "ZEMB_CLIENT.nobody" gets kOk with an empty list.
constexpr char kAdmin[] = "ZEMB_CLIENT.admin";

// Gives a test its own store file in a temporary folder and a built-in provider opened on it, so
// that what one test writes or damages does not reach the next.
class ResDBProvider : public ::testing::Test {
 protected:
  // The file is created before the provider is, because CreateBuiltIn gives null when the store
  // cannot be opened. One test calls SetUp again by hand after removing the file, so these steps
  // must also work on a fixture already in use.
  void SetUp() override {
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    // The instance is reached through a static accessor and not owned by the fixture, so a link
    // set elsewhere could still be in place. It is cleared before the provider starts.
    CLORQDB::Instance().SetNoticeLink(nullptr);
    provider = CResDB::CreateBuiltIn(&path);
    ASSERT_TRUE(provider);
  }
  // Call this afresh rather than keeping the reference: the table belongs to the current provider,
  // which one test replaces halfway.
  const RESDB_PROVIDER_TABLE& T() const { return provider->Table(); }
  // Runs sql on a connection of the test's own, as another program would change the store.
  void WriteFromOutside(const std::string& sql) {
    // The connection is local, so it is gone when the helper returns and holds no lock on the
    // store afterwards. A failed open leaves this helper but not the calling test.
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(db.ExecDML(sql), 0) << sql << ": " << db.LastError();
  }

  // Looks for the record in a detailed listing of the whole type. The OID must match in exact
  // case, and with fullClass the record's dynamic class must be that very class, so neither a
  // plain LORQ_RESOURCE nor a derived class will do.
  bool Listed(std::int32_t type, const std::string& oid, const std::type_info* fullClass = nullptr) {
    LORQ_RESOURCE_LIST out;
    T().ResDBListAll(nullptr, kAdmin, type, true, out);
    return std::any_of(out.begin(), out.end(), [&](const LORQ_RESOURCE_PTR& r) {
      return r->oid == oid && (!fullClass || typeid(*r) == *fullClass);
    });
  }

  // Members are destroyed in reverse order, so the provider lets go of the store before the folder
  // object ends. Keep folder declared ahead of provider.
  test_support::TempFolder folder;
  std::string path;
  std::shared_ptr<CResDB> provider;
};

// A full record of every stored type, named name.
LORQ_RESOURCE_PTR FullRecord(std::int32_t type, const std::string& name) {
  // Takes the concrete record type, so one body serves the different classes, and converts to the
  // base pointer on return. The OID is derived from type and name: a signal named "s1" becomes
  // "ZEMB_SIGNAL.s1".
  auto make = [&](auto record) -> LORQ_RESOURCE_PTR {
    record->type = type;
    record->oid = ResTypeToName(type) + "." + name;
    record->name = name;
    return record;
  };
  switch (type) {
    case restype::kGroup: {
      auto group = std::make_shared<GROUP_RESOURCE>();
      // A group needs a member type. Signals are chosen here, which is why the tests put such a
      // group under the signal root.
      group->leaf = restype::kSignal;
      return make(group);
    }
    case restype::kUser: return make(std::make_shared<USER_RESOURCE>());
    case restype::kSignal: return make(std::make_shared<SIGNAL_RESOURCE>());
    case restype::kScene: {
      auto scene = std::make_shared<MODE_RESOURCE>();
      // A scene refers to a wall by OID. No wall of this OID is stored by the tests, and adding
      // the scene still succeeds.
      scene->wallid = "ZEMB_VWALL.w";
      return make(scene);
    }
    case restype::kScheme: return make(std::make_shared<PLAN_RESOURCE>());
    case restype::kSignalPool: return make(std::make_shared<SIGNALPOOL_RESOURCE>());
    case restype::kWall: return make(std::make_shared<WALL_RESOURCE>());
    case restype::kMatrix: return TestDevice<MATRIX_RESOURCE>(type, name);
    case restype::kMDevice: return TestDevice<MDEVICE_RESOURCE>(type, name);
    case restype::kDvs: return TestDevice<DVS_RESOURCE>(type, name);
    case restype::kNDecollator: return TestDevice<NDECOLLATOR_RESOURCE>(type, name);
    case restype::kDistributor: return TestDevice<DISTRIBUTOR_RESOURCE>(type, name);
    case restype::kProcessor: return TestDevice<PROCESSOR_RESOURCE>(type, name);
    case restype::kUnit: return TestDevice<CUBE_RESOURCE>(type, name);
    // Shares its class with kMDevice, so the type code is what tells the two apart, not the class.
    case restype::kPreview: return TestDevice<MDEVICE_RESOURCE>(type, name);
    case restype::kLabelBox: return TestDevice<MARK_BOX_RESOURCE>(type, name);
    case restype::kMDeviceLayout: return make(std::make_shared<MDEVICE_LAYOUT_RESOURCE>());
    case restype::kResourceServer: return make(std::make_shared<Z3RD_RESOURCE_SERVER>());
    // Codes without a class of their own get the base record. The nine codes that the first test
    // expects to be refused end up here.
    default: return make(std::make_shared<LORQ_RESOURCE>());
  }
}

// Unlike FullRecord, lets the caller choose the member type and keeps the concrete pointer, so
// that the group's own fields stay within reach.
std::shared_ptr<GROUP_RESOURCE> Group(const std::string& name, std::int32_t leaf) {
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->type = restype::kGroup;
  group->oid = "ZEMB_GROUP." + name;
  group->name = name;
  group->leaf = leaf;
  return group;
}

// Takes one record of each type through its whole life. The steps build on one another: the change
// needs the added OID, the move needs the target group, and the delete must report the group the
// move put the record in.
TEST_F(ResDBProvider, EveryTypeCodeIsAddedChangedMovedListedSearchedAndDeleted) {
  // These codes have a name in the type table but no place in the store: adding one must fail and
  // leave nothing to list. A type that becomes storable has to leave this set and raise the count
  // at the end.
  const std::set<std::int32_t> unstored = {restype::kLedUnit,         restype::kDvr,           restype::kUnitLoop,
                                           restype::kUnitInterface,   restype::kUnitWnd,       restype::kBhProcDistributor,
                                           restype::kBhProcDisplay,   restype::kUnitNDecollator, restype::kBhProcNDecollator};
  int stored = 0;
  for (const auto& [type, typeName] : ResourceTypeNames().Rows()) {
    if (type == restype::kNotSupported) continue;
    SCOPED_TRACE(typeName);
    const auto record = FullRecord(type, "x-" + typeName);
    // Groups have no root of their own here. They go under the signal root because FullRecord
    // gives them signals as members; other types go under the root of their type.
    const std::string root = type == restype::kGroup ? "ZEMB_SIGNAL.ROOT.ID" : GetTypeRootIdName(type);
    // Starts from a value that is not success, so a call that leaves the result untouched cannot
    // pass for kOk.
    RESULT_PAIR result{7, 7};
    T().ResDBAddRes(nullptr, kAdmin, root, record, result);
    if (unstored.count(type)) {
      EXPECT_NE(result, DbResult(resdb::kOk));
      EXPECT_FALSE(Listed(type, record->oid));
      continue;
    }
    ++stored;
    ASSERT_EQ(result, DbResult(resdb::kOk));
    // Passing the typeid checks that the store gives back the same class that was added, not just
    // a record with the right OID.
    EXPECT_TRUE(Listed(type, record->oid, &typeid(*record)));

    LORQ_RESOURCE_LIST found;
    // The record's name contains typeName, so the text search finds it. The target group's name
    // contains it too, but that group is added further down, which keeps the count at one even
    // when the type is kGroup.
    EXPECT_EQ(T().ResDBSearch(nullptr, kAdmin, type, 3, false, {typeName}, found),
              DbResult(resdb::kOk));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->oid, record->oid);

    auto renamed = FullRecord(type, "y-" + typeName);
    // FullRecord derives the OID from the name, so the "y-" record would count as a different one.
    // Putting the stored OID back makes this a rename of the existing record.
    renamed->oid = record->oid;
    std::string group;
    T().ResDBModRes(nullptr, renamed, result, group);
    EXPECT_EQ(result, DbResult(resdb::kOk));
    // A change reports the group the record is in. It has not been moved yet, so that is still the
    // root it was added under.
    EXPECT_EQ(group, root);
    auto reread = provider->GetResource(type, false, 0, 0, record->oid);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->name, "y-" + typeName);

    // The target's member type has to suit the record. A moved group becomes a sub-group, so its
    // target holds signals, as the moved group itself does.
    const auto target = Group("g-" + typeName, type == restype::kGroup ? restype::kSignal : type);
    T().ResDBAddRes(nullptr, kAdmin, root, target, result);
    ASSERT_EQ(result, DbResult(resdb::kOk));
    T().ResDBMovRes(nullptr, target->oid, renamed, result, group);
    EXPECT_EQ(result, DbResult(resdb::kOk));
    EXPECT_EQ(group, root);
    // A value no type code is expected to have, so the check below shows that the listing really
    // wrote the leaf.
    std::int32_t leaf = -5;
    LORQ_RESOURCE_LIST members, groups;
    T().ResDBListByGroup(nullptr, kAdmin, target->oid, false, leaf, members, groups);
    EXPECT_EQ(leaf, type == restype::kGroup ? restype::kSignal : type);
    // A moved group comes back among the sub-groups and any other record among the members, so the
    // list to look in depends on the type.
    const LORQ_RESOURCE_LIST& holder = type == restype::kGroup ? groups : members;
    ASSERT_EQ(holder.size(), 1u);
    EXPECT_EQ(holder[0]->oid, record->oid);

    T().ResDBDelRes(nullptr, kAdmin, renamed, result, group, nullptr);
    EXPECT_EQ(result, DbResult(resdb::kOk));
    // The group reported is now the target and no longer the root, which shows that the move was
    // stored.
    EXPECT_EQ(group, target->oid);
    EXPECT_FALSE(Listed(type, record->oid));
    // Deleting the same record again must say that it is not there rather than succeed quietly.
    T().ResDBDelRes(nullptr, kAdmin, renamed, result, group, nullptr);
    EXPECT_EQ(result, DbResult(resdb::kNotFound));
  }
  // Guards against the loop skipping types unnoticed. A newly stored type needs this number
  // raised.
  EXPECT_EQ(stored, 18);
}

// Listings run fixed statements, per listing and per row for the child rows: each is compiled once per
// connection, so listing everything again compiles nothing and gives the same records.
TEST_F(ResDBProvider, ListingEveryTypeAgainCompilesNoStatement) {
  std::vector<std::int32_t> stored;
  for (const auto& [type, typeName] : ResourceTypeNames().Rows()) {
    const std::string root = type == restype::kGroup ? "ZEMB_SIGNAL.ROOT.ID" : GetTypeRootIdName(type);
    // Two records per type make a statement compiled per row visible as growth. The type is noted
    // only for the "a" record, so it enters the list once.
    for (const char* name : {"a", "b"}) {
      RESULT_PAIR result;
      T().ResDBAddRes(nullptr, kAdmin, root, FullRecord(type, name + typeName), result);
      if (result.Succeeded() && *name == 'a') stored.push_back(type);
    }
  }
  ASSERT_GE(stored.size(), 18u);
  // Prepared statements belong to a connection, so both passes must run on this one. With a null
  // connection there would be no handle whose statements could be compared.
  CppSQLite3DB* db = T().ResDBOpenConnection();
  ASSERT_TRUE(db);
  // Returns the OIDs in listing order, so comparing two runs checks the order as well as the
  // content. Both detailed and brief listings are run, since they may use different statements.
  const auto listEverything = [&] {
    std::vector<std::string> oids;
    for (const std::int32_t type : stored) {
      for (const bool detail : {true, false}) {
        LORQ_RESOURCE_LIST out;
        EXPECT_EQ(T().ResDBListAll(db, kAdmin, type, detail, out), DbResult(resdb::kOk));
        for (const auto& record : out) oids.push_back(record->oid);
      }
    }
    return oids;
  };
  // The statements the connection keeps: each listing's own and those of the child rows.
  const auto kept = [&] {
    std::set<sqlite3_stmt*> statements;
    // Passing null starts at the connection's first prepared statement, and passing a statement
    // gives the one after it. The pointers are collected for comparison and must not be finalized
    // here, as the connection still uses them.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db->Handle(), nullptr); s; s = sqlite3_next_stmt(db->Handle(), s))
      statements.insert(s);
    return statements;
  };
  const auto first = listEverything();
  // Taken between the two passes: the first may compile what it needs, and after that the set must
  // not change.
  const auto afterFirst = kept();
  EXPECT_EQ(listEverything(), first);
  EXPECT_EQ(kept(), afterFirst) << "the second listing ran the statements of the first";
  EXPECT_GE(afterFirst.size(), stored.size()) << "at least one listing statement per type is kept";
  EXPECT_LT(afterFirst.size(), 100u) << "statements are kept per text, not per row";
  EXPECT_EQ(T().ResDBCloseConnection(db), DbResult(resdb::kOk));
}

TEST_F(ResDBProvider, BuiltInTableFillsEveryEntryButTheFlaggedOidQuery) {
  // The built-in provider has an empty name and no loaded module behind it.
  EXPECT_EQ(provider->Name(), "");
  EXPECT_FALSE(T().module);
  EXPECT_EQ(T().ResDBListByOidsEx, nullptr);
  // The double negation turns each entry into a bool. Ten rows of four make 40, and
  // ResDBListByOidsEx, checked above to be empty, is the 41st entry.
  const std::vector<bool> filled = {
      !!T().ResDBOpen,           !!T().ResDBClose,           !!T().ResDBGetName,         !!T().ResDBReserved3,
      !!T().ResDBServerAdded,    !!T().ResDBServerChanged,   !!T().ResDBServerDeleted,   !!T().ResDBOpenConnection,
      !!T().ResDBCloseConnection, !!T().ResDBListAll,        !!T().ResDBListByOutput,    !!T().ResDBListPage,
      !!T().ResDBListByGroup,    !!T().ResDBListByNames,     !!T().ResDBListByOids,      !!T().ResDBFindFirst,
      !!T().ResDBSearch,         !!T().ResDBGetGroupLeaf,    !!T().ResDBAddRes,          !!T().ResDBModRes,
      !!T().ResDBMovRes,         !!T().ResDBDelRes,          !!T().ResDBReserved22,      !!T().ResDBListXmlUiModels,
      !!T().ResDBGetXmlUi,       !!T().ResDBSetXmlUi,        !!T().ResDBDelXmlUi,        !!T().ResDBGetMatrixScript,
      !!T().ResDBSetMatrixScript, !!T().ResDBDelMatrixScript, !!T().ResDBSetCustomData,  !!T().ResDBGetCustomData,
      !!T().ResDBDelCustomData,  !!T().ResDBSetSignalParam,  !!T().ResDBGetSignalParam,  !!T().ResDBDelParamFile,
      !!T().ResDBListParamFiles, !!T().ResDBGetUserRight,    !!T().ResDBSetUserRight,    !!T().ResDBReserved40};
  EXPECT_EQ(std::count(filled.begin(), filled.end(), true), 40);
  EXPECT_TRUE(T().ResDBListStoredResources);  // beyond the 41 entries
  EXPECT_TRUE(T().ResDBReadShownName);
  EXPECT_TRUE(T().ResDBListByGroupAmong);
  EXPECT_TRUE(T().ResDBListAllAmong);
  EXPECT_EQ(T().ResDBGetName(), nullptr);
  EXPECT_EQ(T().ResDBReserved3(), 0);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(T().ResDBReserved40(), (RESULT_PAIR{0, 0}));
  EXPECT_EQ(T().ResDBClose(), DbResult(resdb::kOk));
  // Closing a null connection is accepted and counts as success.
  EXPECT_EQ(T().ResDBCloseConnection(nullptr), DbResult(resdb::kOk));
}

TEST_F(ResDBProvider, CreationFailsWhenTheStoreCannotBeOpened) {
  // The folders on the way do not exist, so the file cannot be opened, and creation answers with
  // null.
  const std::string nowhere = folder.File("no/such/folder/Resource.db");
  EXPECT_FALSE(CResDB::CreateBuiltIn(&nowhere));
}

TEST_F(ResDBProvider, EmptyKeyListsAreAnsweredWithoutTheStore) {
  LORQ_RESOURCE_LIST all;
  // Shows that the store can be reached before the path is changed, so the later failure is down
  // to the new path.
  ASSERT_EQ(T().ResDBListAll(nullptr, kAdmin, restype::kSignal, false, all), DbResult(resdb::kOk));
  const std::string gone = folder.File("gone/Resource.db");
  CLORQDB::Instance().SetDatabasePath(gone);  // no connection can be had from here on
  LORQ_RESOURCE_LIST empty, out;
  EXPECT_EQ(T().ResDBListByOids(nullptr, restype::kSignal, true, empty, out), DbResult(resdb::kOk));
  EXPECT_EQ(T().ResDBListByNames(nullptr, restype::kSignal, true, empty, out), DbResult(resdb::kOk));
  LORQ_RESOURCE_LIST one{std::make_shared<LORQ_RESOURCE>("ZEMB_SIGNAL.a", restype::kSignal, "a")};
  // One key is enough to need a connection. This failure proves that the two successes above came
  // without one.
  EXPECT_EQ(T().ResDBListByOids(nullptr, restype::kSignal, true, one, out), DbResult(resdb::kCannotOpen));
  EXPECT_FALSE(std::filesystem::exists(gone));
}

// Covers look-up by OID and by the values in a record's extra map.
TEST_F(ResDBProvider, ResourcesAreFoundByOidInAnyCaseAndByExtraValues) {
  RESULT_PAIR result;
  // Writes into the result declared outside, and stops at its own assertion without ending the
  // test. The order of the two calls matters: the look-up without values below expects the one
  // added first.
  auto add = [&](const std::string& name, TEXT_MAP extra) {
    auto signal = std::static_pointer_cast<SIGNAL_RESOURCE>(FullRecord(restype::kSignal, name));
    signal->extra = std::move(extra);
    T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", signal, result);
    ASSERT_EQ(result, DbResult(resdb::kOk));
  };
  add("first", {{"k1", "a"}});
  add("second", {{"k1", "b"}, {"k2", "a"}});
  // The OID matches regardless of case, but the record found carries the stored spelling and not
  // the one asked with.
  auto found = provider->GetResource(restype::kSignal, true, 0, 0, "zemb_signal.SECOND");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->oid, "ZEMB_SIGNAL.second");
  EXPECT_EQ(typeid(*found), typeid(SIGNAL_RESOURCE));
  EXPECT_FALSE(provider->GetResource(restype::kSignal, true, 0, 0, "ZEMB_SIGNAL.none"));

  // Every given value must occur among the record's extra values, under whatever key. "first"
  // holds just "a", while "second" holds "b" under k1 and "a" under k2, so it matches although the
  // order differs.
  found = provider->FindResource({"a", "b"}, restype::kSignal);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "second");
  // With no values to meet, the first signal fits.
  found = provider->FindResource({}, restype::kSignal);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "first");
  EXPECT_FALSE(provider->FindResource({"c"}, restype::kSignal));
  // The value exists on signals, but the search stays within the type asked for.
  EXPECT_FALSE(provider->FindResource({"a"}, restype::kMatrix));
}

TEST_F(ResDBProvider, AProviderWithoutOidQueriesSaysSo) {
  auto table = std::make_unique<RESDB_PROVIDER_TABLE>();
  // The constructor takes the table over from the caller's pointer, which is null afterwards, as
  // the next check shows.
  CResDB bare(table);
  EXPECT_FALSE(table);
  LORQ_RESOURCE_LIST inOut, out;
  // With no query entry in the table the provider answers with an error pair of its own.
  // GetResource and FindResource return pointers, so for them the same lack shows as null.
  EXPECT_EQ(bare.QueryByOids(restype::kSignal, true, 0, 0, inOut, out), (RESULT_PAIR{0x2006, result_module::kServer}));
  EXPECT_FALSE(bare.GetResource(restype::kSignal, true, 0, 0, "ZEMB_SIGNAL.a"));
  EXPECT_FALSE(bare.FindResource({}, restype::kSignal));
}

TEST_F(ResDBProvider, AConnectionCarriesOneTransactionAndReportsItsCommit) {
  CppSQLite3DB reader;
  ASSERT_TRUE(reader.Open(path));
  // Runs a fresh query at each call on a separate connection, so it sees what has been committed
  // and not what the provider's connection has pending.
  auto count = [&] { return reader.ExecQuery("SELECT count(*) FROM MATRIX_SCRIPT WHERE MODEL LIKE 'batch%'").GetIntField(0); };

  // The connection comes with a transaction already begun, and closing it commits. That is why the
  // count stays at 0 after two writes and jumps to 2 at the close.
  CppSQLite3DB* db = T().ResDBOpenConnection();
  ASSERT_TRUE(db);
  RESULT_PAIR result;
  T().ResDBSetMatrixScript(db, "batch1", "s", result);
  T().ResDBSetMatrixScript(db, "batch2", "s", result);
  EXPECT_EQ(count(), 0);  // not yet committed
  EXPECT_EQ(T().ResDBCloseConnection(db), DbResult(resdb::kOk));
  EXPECT_EQ(count(), 2);

  // A reader in the middle of a statement keeps the commit from taking place.
  db = T().ResDBOpenConnection();
  ASSERT_TRUE(db);
  T().ResDBSetMatrixScript(db, "batch3", "s", result);
  // Without a wait the commit fails at once instead of pausing for the reader to finish.
  db->SetBusyTimeout(0);
  // The query stands on its first row, and until it is finalized it holds a shared lock that keeps
  // the writer from committing.
  auto open = reader.ExecQuery("SELECT MODEL FROM MATRIX_SCRIPT");
  ASSERT_FALSE(open.Eof());
  EXPECT_EQ(T().ResDBCloseConnection(db), DbResult(resdb::kFailed));
  open.Finalize();
  // The count is still 2 and not 3: "batch3" was given up with the failed close, and the
  // connection must not be used again.
  EXPECT_EQ(count(), 2);
}
}  // namespace

namespace {
TEST_F(ResDBProvider, GroupListingsSeparateMembersFromSubGroupsAndServers) {
  RESULT_PAIR result;
  const auto signals = Group("signals", restype::kSignal);
  T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", signals, result);
  ASSERT_EQ(result, DbResult(resdb::kOk));
  T().ResDBAddRes(nullptr, kAdmin, signals->oid, Group("inner", restype::kSignal), result);
  T().ResDBAddRes(nullptr, kAdmin, signals->oid, FullRecord(restype::kSignal, "s1"), result);
  // A resource server can be put into a signal group although the group's member type is signal.
  // It is listed with the sub-groups, not the members.
  T().ResDBAddRes(nullptr, kAdmin, signals->oid, FullRecord(restype::kResourceServer, "platform"), result);
  ASSERT_EQ(result, DbResult(resdb::kOk));

  std::int32_t leaf = -5;
  LORQ_RESOURCE_LIST members, children;
  EXPECT_EQ(T().ResDBListByGroup(nullptr, kAdmin, signals->oid, true, leaf, members, children), DbResult(resdb::kOk));
  EXPECT_EQ(leaf, restype::kSignal);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]->name, "s1");
  ASSERT_EQ(children.size(), 2u);  // the sub-group, then the resource server
  EXPECT_EQ(children[0]->name, "inner");
  EXPECT_EQ(children[1]->name, "platform");

  // The values are reset because a listing of an unknown group must leave the leaf and both lists
  // as it found them.
  leaf = -5;
  members.clear();
  children.clear();
  EXPECT_EQ(T().ResDBListByGroup(nullptr, kAdmin, "ZEMB_GROUP.none", true, leaf, members, children),
            (RESULT_PAIR{kResultAllBits, kResultAllBits}));
  EXPECT_EQ(leaf, -5);
  EXPECT_TRUE(members.empty() && children.empty());
  EXPECT_EQ(T().ResDBGetGroupLeaf(nullptr, signals->oid), restype::kSignal);
}
}  // namespace

namespace {
// The window's first listings of a group or of a whole type take their records from the start's listing of the
// unchanged store (the same records, in natural order) where that listing holds every row the store gives;
// where it does not, they are the store's own records, as a plain listing gives them.
TEST_F(ResDBProvider, ListingsTakeTheirRecordsFromTheStartsListingWhereItHoldsThemAll) {
  RESULT_PAIR result;
  const auto signals = Group("signals", restype::kSignal);
  T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", signals, result);
  T().ResDBAddRes(nullptr, kAdmin, signals->oid, Group("inner", restype::kSignal), result);
  // Added out of order on purpose. Natural order gives s2, s9, s10, whereas plain text order would
  // put s10 first.
  for (const char* name : {"s10", "s9", "s2"}) {
    T().ResDBAddRes(nullptr, kAdmin, signals->oid, FullRecord(restype::kSignal, name), result);
  }
  T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", FullRecord(restype::kSignal, "ungrouped"), result);
  ASSERT_EQ(result, DbResult(resdb::kOk));
  std::map<std::int32_t, LORQ_RESOURCE_LIST> listed;
  ASSERT_EQ(T().ResDBListStoredResources(nullptr, {restype::kSignal}, 0, listed), DbResult(resdb::kOk));
  // Copies the pointers, not the records, so later checks can tell by identity whether a record
  // came from this listing. The four are the three grouped signals and the ungrouped one.
  const LORQ_RESOURCE_LIST all = listed[restype::kSignal];
  ASSERT_EQ(all.size(), 4u);
  // The name must be one of the four listed, since the iterator is dereferenced without a check
  // for the end.
  const auto named = [&](const std::string& name) {
    return *std::find_if(all.begin(), all.end(), [&](const LORQ_RESOURCE_PTR& r) { return r->name == name; });
  };

  struct Case {
    const char* what;
    std::function<void(LORQ_RESOURCE_LIST&)> change;  // of the listing's signals
    bool taken;
  };
  // Replacing s9 by a second s2 leaves the size at four, so comparing counts would not notice that
  // s9 is missing. Erasing gives three and appending gives five.
  const std::vector<Case> cases = {
      {"every member listed", [](LORQ_RESOURCE_LIST&) {}, true},
      {"a member not listed", [&](LORQ_RESOURCE_LIST& l) { std::erase(l, named("s9")); }, false},
      {"a member listed twice", [&](LORQ_RESOURCE_LIST& l) { l.push_back(named("s9")); }, false},
      {"a member listed twice in another's place",
       [&](LORQ_RESOURCE_LIST& l) { std::replace(l.begin(), l.end(), named("s9"), named("s2")); }, false},
      {"nothing listed of the type", [](LORQ_RESOURCE_LIST& l) { l.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The map is copied per case so that a change does not carry over, while the records stay
    // shared and can still be compared by pointer.
    std::map<std::int32_t, LORQ_RESOURCE_LIST> given = listed;
    c.change(given[restype::kSignal]);
    std::int32_t leaf = 0;
    LORQ_RESOURCE_LIST members, children;
    EXPECT_EQ(T().ResDBListByGroupAmong(nullptr, kAdmin, signals->oid, given, leaf, members, children),
              DbResult(resdb::kOk));
    EXPECT_EQ(leaf, restype::kSignal);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->name, "inner");
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member->name);
    EXPECT_EQ(names, (std::vector<std::string>{"s2", "s9", "s10"}));
    for (const auto& member : members) {
      // Equal pointers mean the record was taken from the listing. The names and their order are
      // the same either way, so they could not show the difference.
      EXPECT_EQ(member == named(member->name), c.taken) << member->name;
      EXPECT_EQ(RecordCast<SIGNAL_RESOURCE>(member) != nullptr, c.taken) << "full records only from the listing";
    }
  }

  // The root group also holds the signals without a group.
  std::int32_t leaf = 0;
  LORQ_RESOURCE_LIST members, children;
  T().ResDBListByGroupAmong(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", listed, leaf, members, children);
  EXPECT_EQ(members, (LORQ_RESOURCE_LIST{named("ungrouped")}));

  // A listing of the whole type is the start's listing itself; a user without rights is given none of it,
  // and a type the start did not list is read, full or brief as asked.
  LORQ_RESOURCE_LIST every, none, scenes;
  EXPECT_EQ(T().ResDBListAllAmong(nullptr, kAdmin, restype::kSignal, false, listed, every), DbResult(resdb::kOk));
  // Comparing the lists compares shared pointers, so this demands the very same records in the
  // same order. They are handed over even though a brief listing was asked for.
  EXPECT_EQ(every, all);
  {
    // Set up before the connection is opened and read after it is closed, so the connection's
    // whole work falls within the count.
    const test_support::StatementRows counted;
    const auto db = T().ResDBOpenConnection();
    LORQ_RESOURCE_LIST taken;
    EXPECT_EQ(T().ResDBListAllAmong(db, kAdmin, restype::kSignal, true, listed, taken), DbResult(resdb::kOk));
    T().ResDBCloseConnection(db);
    EXPECT_EQ(taken, all);
    EXPECT_LE(counted.RowsOf("ZEMB_SIGNAL"), 1) << "a count, not the rows again\n" << counted.Report();
  }
  // Where the listing misses a row, or holds one twice in another's place, the store's rows are read.
  const std::vector<Case> wholeCases = {
      {"a signal not listed", [&](LORQ_RESOURCE_LIST& l) { std::erase(l, named("s9")); }, false},
      {"a signal listed twice", [&](LORQ_RESOURCE_LIST& l) { std::replace(l.begin(), l.end(), named("s9"), named("s2")); },
       false},
  };
  for (const Case& c : wholeCases) {
    SCOPED_TRACE(c.what);
    std::map<std::int32_t, LORQ_RESOURCE_LIST> given = listed;
    c.change(given[restype::kSignal]);
    LORQ_RESOURCE_LIST read;
    EXPECT_EQ(T().ResDBListAllAmong(nullptr, kAdmin, restype::kSignal, true, given, read), DbResult(resdb::kOk));
    ASSERT_EQ(read.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(read[i]->name, all[i]->name);
      // A detailed read gives new objects that look like the listed ones, so identity is what
      // proves that the store was read.
      EXPECT_NE(read[i], all[i]) << "a record of the store, not of the listing";
    }
  }
  EXPECT_EQ(T().ResDBListAllAmong(nullptr, "ZEMB_CLIENT.nobody", restype::kSignal, false, listed, none),
            DbResult(resdb::kOk));
  EXPECT_TRUE(none.empty());
  // Added after the start's listing, which covered signals alone, so the map has no entry for
  // scenes.
  T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SCENE.ROOT.ID", FullRecord(restype::kScene, "news"), result);
  EXPECT_EQ(T().ResDBListAllAmong(nullptr, kAdmin, restype::kScene, true, listed, scenes), DbResult(resdb::kOk));
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_TRUE(RecordCast<MODE_RESOURCE>(scenes[0]));
}
}  // namespace

namespace {
// The root group's first listing takes the start's records by where the start's listing found each row, and
// reads no row again; a group value only a collation could place, or a record the listing did not place, has
// the store's rows read. Either way the members are those a plain listing gives.
TEST_F(ResDBProvider, TheRootGroupsFirstListingPlacesTheStartsRecordsAsTheStoreWould) {
  RESULT_PAIR result;
  const auto signals = Group("signals", restype::kSignal);
  T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", signals, result);
  // Most names tell which group value the signal is given below. "root" keeps the value it was
  // added with, and "alike" gets a new one in each case.
  for (const char* name : {"root", "null", "empty", "grouped", "number", "alike"}) {
    T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", FullRecord(restype::kSignal, name), result);
  }
  ASSERT_EQ(result, DbResult(resdb::kOk));
  // The value goes into the SQL as it stands, so text needs its own quotes while NULL and 7 go
  // without. Writing from outside allows group values that an ordinary add under a root would not
  // give.
  const auto setGroup = [&](const char* name, const char* value) {
    WriteFromOutside(std::string("UPDATE ZEMB_SIGNAL SET GROUPID = ") + value + " WHERE NAME = '" + name + "';");
  };
  // NULL and an empty group both count as being in the root. The signal in another group does not,
  // nor does the one with 7, so "number" is missing from the expected names.
  setGroup("null", "NULL");
  setGroup("empty", "''");
  setGroup("grouped", "'ZEMB_GROUP.signals'");
  setGroup("number", "7");

  // Returns the names for comparing with a plain listing and the records for checking where they
  // came from. The row count is read after the connection is closed.
  const auto members = [&](const std::map<std::int32_t, LORQ_RESOURCE_LIST>& given, std::int64_t* rows) {
    const test_support::StatementRows counted;
    const auto db = T().ResDBOpenConnection();
    std::int32_t leaf = 0;
    LORQ_RESOURCE_LIST found, children;
    EXPECT_EQ(T().ResDBListByGroupAmong(db, kAdmin, "ZEMB_SIGNAL.ROOT.ID", given, leaf, found, children),
              DbResult(resdb::kOk));
    T().ResDBCloseConnection(db);
    if (rows) *rows = counted.RowsOf("ZEMB_SIGNAL");
    std::vector<std::string> names;
    for (const auto& member : found) names.push_back(member->name);
    return std::make_pair(names, found);
  };
  // Listed anew for each case, because where a record was placed follows from the group value at
  // the time of listing.
  const auto listing = [&] {
    std::map<std::int32_t, LORQ_RESOURCE_LIST> listed;
    EXPECT_EQ(T().ResDBListStoredResources(nullptr, {restype::kSignal}, 0, listed), DbResult(resdb::kOk));
    return listed;
  };

  // Where the members come from: the listing by its places (a count read), the listing by the OIDs of the
  // rows the group holds, or the store's rows.
  enum class From { kPlaces, kOids, kStore };
  struct Case {
    const char* what;
    const char* alike;  // the group of the signal "alike"
    std::function<void(LORQ_RESOURCE_LIST&)> change;
    From from;
  };
  // One doubtful record is enough to give up placing for the whole group: the unplaced copy at the
  // front sends the listing to the rows' OIDs. Dropping the last record leaves five for six rows,
  // so the store's own records are used.
  const std::vector<Case> cases = {
      {"every row placed", "'ZEMB_SIGNAL.ROOT.ID'", [](LORQ_RESOURCE_LIST&) {}, From::kPlaces},
      {"a group only a collation could place", "'zemb_signal.root.id  '", [](LORQ_RESOURCE_LIST&) {}, From::kOids},
      {"spaces, which only a collation could place", "'  '", [](LORQ_RESOURCE_LIST&) {}, From::kOids},
      {"a record the listing did not place", "'ZEMB_SIGNAL.ROOT.ID'",
       [](LORQ_RESOURCE_LIST& l) {
         auto copy = std::make_shared<SIGNAL_RESOURCE>(*RecordCast<SIGNAL_RESOURCE>(l.front()));
         copy->listedPlace = LORQ_RESOURCE::ListedPlace::kNotTold;
         l.front() = copy;
       },
       From::kOids},
      {"a row not listed", "'ZEMB_SIGNAL.ROOT.ID'", [](LORQ_RESOURCE_LIST& l) { l.pop_back(); }, From::kStore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the listing is made, since otherwise the listing would describe the
    // previous case's group.
    setGroup("alike", c.alike);
    std::map<std::int32_t, LORQ_RESOURCE_LIST> listed = listing();
    LORQ_RESOURCE_LIST& records = listed[restype::kSignal];
    ASSERT_EQ(records.size(), 6u);
    c.change(records);
    std::int64_t rows = 0;
    const auto [names, found] = members(listed, &rows);
    std::int32_t leaf = 0;
    LORQ_RESOURCE_LIST plain, children;
    T().ResDBListByGroup(nullptr, kAdmin, "ZEMB_SIGNAL.ROOT.ID", false, leaf, plain, children);
    std::vector<std::string> plainNames;
    for (const auto& member : plain) plainNames.push_back(member->name);
    EXPECT_EQ(names, plainNames);
    // Differing case with trailing spaces, or spaces alone, does not put the signal in the root.
    // In those cases "alike" drops out and three names are left of four.
    const bool alikeInRoot = std::string(c.alike) == "'ZEMB_SIGNAL.ROOT.ID'";
    const std::vector<std::string> inRoot = {"alike", "empty", "null", "root"};
    EXPECT_EQ(names, alikeInRoot ? inRoot : std::vector<std::string>(inRoot.begin() + 1, inRoot.end()));
    for (const auto& member : found) {
      const bool fromListing = std::find(records.begin(), records.end(), member) != records.end();
      EXPECT_EQ(fromListing, c.from != From::kStore) << member->name;
    }
    if (c.from == From::kPlaces) {
      EXPECT_LE(rows, 1) << "a count, not the rows again";
    } else {
      // Reading the group's rows again costs at least one row per member, which separates this
      // path from the single count above.
      EXPECT_GE(rows, static_cast<std::int64_t>(names.size()));
    }
  }
}
}  // namespace

namespace {
// The root group's first listing takes the group's member type from the open's reading of the store, and
// reads no group row again; once a write is committed since, while one is under way on the listing's
// connection, or where the root's OID has two rows, the type is read from the store, and is the store's.
TEST_F(ResDBProvider, TheRootGroupsFirstListingTakesItsMemberTypeFromTheOpensReading) {
  // Within one write, so that no root is missing at the open.
  constexpr char kTwoRootRows[] =
      "BEGIN;"
      "CREATE TABLE kept AS SELECT * FROM ZEMB_GROUP WHERE OID <> 'ZEMB_SIGNAL.ROOT.ID';"
      "DROP TABLE ZEMB_GROUP;"
      "CREATE TABLE ZEMB_GROUP (OID VARCHAR COLLATE 'NOCASE', NAME VARCHAR, LEAF VARCHAR, GROUPID VARCHAR);"
      "INSERT INTO ZEMB_GROUP VALUES ('zemb_signal.root.id', 'older', 'ZEMB_SCENE', 'elsewhere');"
      "INSERT INTO ZEMB_GROUP VALUES ('ZEMB_SIGNAL.ROOT.ID', 'ZEMB_SIGNAL', 'ZEMB_SIGNAL', '');"
      "INSERT INTO ZEMB_GROUP SELECT * FROM kept;"
      "DROP TABLE kept;"
      "COMMIT;";
  // Turns the root's member type from signal to scene, so an answer remembered from the open and
  // one read now cannot be mistaken for each other.
  constexpr char kSceneLeaf[] = "UPDATE ZEMB_GROUP SET LEAF = 'ZEMB_SCENE' WHERE OID = 'ZEMB_SIGNAL.ROOT.ID';";
  struct Case {
    const char* what;
    std::function<void()> change;  // after the open
    std::int32_t leaf;
    bool read;                      // the member type read from the store
    // Left null where nothing is pending, in which case the listing runs on a connection without
    // changes of its own.
    const char* pending = nullptr;  // written on the listing's connection, not committed while it lists
  };
  // The committed write goes through the provider's own connection and takes effect at its close.
  // In the two-row case the column ignores case, so both OIDs match the root, and the first row's
  // scene type is the expected answer.
  const std::vector<Case> cases = {
      {"the store as the open read it", [] {}, restype::kSignal, false},
      {"a write committed since, on one of the store's connections",
       [&] {
         const auto db = T().ResDBOpenConnection();
         EXPECT_EQ(db->ExecDML(kSceneLeaf), 0);
         // An update that matches no row also succeeds, so the number of changed rows is checked
         // to be sure the root was really altered.
         EXPECT_EQ(db->Changes(), 1);
         T().ResDBCloseConnection(db);
       },
       restype::kScene, true},
      {"two rows of the root's OID, the first another's",
       [&] {
         WriteFromOutside(kTwoRootRows);
         provider = CResDB::CreateBuiltIn(&path);  // opened again on the table as it is now
         ASSERT_TRUE(provider);
       },
       restype::kScene, true},
      {"a write not yet committed on the listing's connection", [] {}, restype::kScene, true, kSceneLeaf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The provider is released before its file is removed, and SetUp then builds both again. This
    // way one case's altered group table does not reach the next.
    provider.reset();
    std::filesystem::remove(path);
    SetUp();
    c.change();
    std::map<std::int32_t, LORQ_RESOURCE_LIST> listed;
    ASSERT_EQ(T().ResDBListStoredResources(nullptr, {restype::kSignal}, 0, listed), DbResult(resdb::kOk));
    const auto db = T().ResDBOpenConnection();  // a connection of its own transaction
    if (c.pending) {
      // Runs inside the transaction the connection already has, so the change is visible on this
      // connection but not committed.
      ASSERT_EQ(db->ExecDML(c.pending), 0);
    }
    std::int32_t leaf = 0;
    LORQ_RESOURCE_LIST members, children;
    {
      // Counts on this connection alone, and the block ends the count before the store is asked
      // for the leaf again below. That second read would otherwise be added to the rows.
      const test_support::StatementRows counted(db->Handle());
      T().ResDBListByGroupAmong(db, kAdmin, "ZEMB_SIGNAL.ROOT.ID", listed, leaf, members, children);
      EXPECT_EQ(counted.RowsOf("ZEMB_GROUP"), c.read ? 1 : 0) << counted.Report();
    }
    EXPECT_EQ(leaf, c.leaf);
    EXPECT_EQ(leaf, T().ResDBGetGroupLeaf(db, "ZEMB_SIGNAL.ROOT.ID")) << "the store's answer";
    if (c.pending) {
      // Throws the pending change away. Rolling back also ends the transaction that the close
      // expects to commit, so a new one is begun.
      EXPECT_EQ(db->RollbackTransaction(), 0);
      EXPECT_EQ(db->BeginTransaction(), 0);  // for the close to commit
    }
    T().ResDBCloseConnection(db);
  }
}
}  // namespace

namespace {
// A look-up hands on the store's answer: a record, nothing stored (success), a store kept out by another
// connection's lock past its wait (busy), or a damaged store.
TEST_F(ResDBProvider, LookUpAnswersWithTheStoresCode) {
  RESULT_PAIR result;
  T().ResDBAddRes(nullptr, kAdmin, "ZEMB_SCENE.ROOT.ID", FullRecord(restype::kScene, "news"), result);
  ASSERT_EQ(result, DbResult(resdb::kOk));
  LORQ_RESOURCE_PTR found;
  EXPECT_EQ(provider->LookUp(restype::kScene, true, 0, 0, "ZEMB_SCENE.news", found), DbResult(resdb::kOk));
  EXPECT_TRUE(RecordCast<MODE_RESOURCE>(found));
  // A missing record is not an error: the code is still kOk, and the pointer left from the look-up
  // before is cleared. Callers have to test both the code and the pointer.
  EXPECT_EQ(provider->LookUp(restype::kScene, true, 0, 0, "ZEMB_SCENE.gone", found), DbResult(resdb::kOk));
  EXPECT_FALSE(found);

  // Another connection writes: a reader that does not wait is told the store is busy, not that the scene
  // is missing.
  CppSQLite3DB writer, reader;
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(reader.Open(path));
  // With no wait the reader reports busy at once instead of holding up the test.
  reader.SetBusyTimeout(0);
  ASSERT_EQ(writer.ExecDML("BEGIN EXCLUSIVE;"), 0);
  // A key needs just its OID and type, so the name is left empty.
  LORQ_RESOURCE_LIST keys{std::make_shared<LORQ_RESOURCE>("ZEMB_SCENE.news", restype::kScene, "")}, rows;
  EXPECT_EQ(T().ResDBListByOids(&reader, restype::kScene, true, keys, rows), DbResult(resdb::kBusy));
  EXPECT_TRUE(rows.empty());
  // The lock has to go before the next step, which uses the same writer outside a transaction so
  // that the drop takes effect at once.
  ASSERT_EQ(writer.ExecDML("ROLLBACK;"), 0);

  // Stands in for a damaged store: the file opens, but the query on scenes cannot run.
  ASSERT_EQ(writer.ExecDML("DROP TABLE ZEMB_SCENE;"), 0);
  EXPECT_EQ(provider->LookUp(restype::kScene, true, 0, 0, "ZEMB_SCENE.news", found), DbResult(resdb::kFailed));
  EXPECT_FALSE(found);
  // GetResource gives null here just as it does for a missing record. Code that must tell the two
  // apart needs LookUp.
  EXPECT_FALSE(provider->GetResource(restype::kScene, true, 0, 0, "ZEMB_SCENE.news"));
}
}  // namespace
