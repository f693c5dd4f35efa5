// The entries of the built-in provider: each makes sure the database object exists and hands its arguments
// to the operation of the same name.
#include "platform/debug_output.h"
#include "resdb/db_result.h"
#include "resdb/resdb_provider.h"

namespace {
using resdb::DbResult;
using Db = CppSQLite3DB*;
using Text = const std::string&;

CLORQDB& Store() { return CLORQDB::Instance(); }

// Only a null pointer selects the Open without a path; an empty string is still handed on as a
// path.
RESULT_PAIR Open(const std::string* storePath) { return storePath ? Store().Open(*storePath) : Store().Open(); }

// Closes no connection and cannot report a failure: connections given out by OpenConnection stay
// with their callers, who end each one through CloseConnection.
RESULT_PAIR Close() {
  Store();  // holds no connection between calls
  return DbResult(resdb::kOk);
}

// From here to Reserved40 the entries do no work; they give their table slots something to call. A
// caller of this one must be ready for a null name.
const char* GetName() { return nullptr; }
int Reserved3() { return 0; }
void ServerAdded(const LORQ_RESOURCE_PTR&) {}
// The bool is left as the caller set it, so it needs a value before the call.
void ServerChanged(const LORQ_RESOURCE_PTR&, bool&) {}
void ServerDeleted(const LORQ_RESOURCE_PTR&) {}
void Reserved22() {}
RESULT_PAIR Reserved40() { return {0, 0}; }

// Ownership leaves the smart pointer here: the caller holds a raw pointer and must give it to
// CloseConnection exactly once, or the connection leaks.
Db OpenConnection() { return Store().OpenConnection().release(); }

// Commits what is open on db and destroys the connection whatever the outcome, so db must not be
// used or closed again afterwards. A null db counts as closed already.
RESULT_PAIR CloseConnection(Db db) {
  if (!db) return DbResult(resdb::kOk);
  // Taken over before the commit, so both returns below destroy the connection.
  const std::unique_ptr<CppSQLite3DB> owned(db);
  if (owned->CommitTransaction() == 0) return DbResult(resdb::kOk);
  // The error text is read before the rollback, since a further call on the connection may replace
  // it.
  platform::DebugOutput("commit failed: " + owned->LastError());
  // The outcome of the rollback is not looked at; the caller hears kFailed either way.
  owned->RollbackTransaction();
  return DbResult(resdb::kFailed);
}

// Here and in the entries below, db is passed on without a test, so a null one reaches the store
// as it is. The connection is only lent: none of these entries closes it.
RESULT_PAIR ListAll(Db db, Text userOid, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& out) {
  return Store().ListAll(db, userOid, type, detail, out);
}
RESULT_PAIR ListByOutput(Db db, std::int32_t type, int outputFlags, LORQ_RESOURCE_LIST& out) {
  return Store().ListByOutput(db, type, outputFlags, out);
}
RESULT_PAIR ListStoredResources(Db db, const std::vector<std::int32_t>& types, int outputFlags,
                                std::map<std::int32_t, LORQ_RESOURCE_LIST>& out) {
  return Store().ListStoredResources(db, types, outputFlags, out);
}
// found is an answer apart from the returned result, so a caller has both to look at.
RESULT_PAIR ReadShownName(Db db, std::int32_t type, Text oid, bool& found, std::string& out) {
  return Store().ReadShownName(db, type, oid, found, out);
}
// limit is not checked here; zero or a negative number goes to the store unchanged.
RESULT_PAIR ListPage(Db db, Text userOid, std::int32_t type, Text anchorName, bool before, int limit, bool detail,
                     LORQ_RESOURCE_LIST& out) {
  return Store().ListPage(db, userOid, type, anchorName, before, limit, detail, out);
}
RESULT_PAIR ListByGroup(Db db, Text userOid, Text groupOid, bool detail, std::int32_t& leafTypeOut,
                        LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut) {
  return Store().ListByGroup(db, userOid, groupOid, detail, leafTypeOut, out, groupsOut);
}
RESULT_PAIR ListAllAmong(Db db, Text userOid, std::int32_t type, bool detail,
                         const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed, LORQ_RESOURCE_LIST& out) {
  return Store().ListAllAmong(db, userOid, type, detail, listed, out);
}
// Takes no detail flag, unlike ListByGroup and ListAllAmong, so the argument lists of the three
// are not interchangeable. listed is only read.
RESULT_PAIR ListByGroupAmong(Db db, Text userOid, Text groupOid, const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                             std::int32_t& leafTypeOut, LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut) {
  return Store().ListByGroupAmong(db, userOid, groupOid, listed, leafTypeOut, out, groupsOut);
}
// An empty list is answered at once, without a connection.
RESULT_PAIR ListByNames(Db db, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) {
  // out is not cleared on this path: a list reused from an earlier call keeps its old entries
  // although the result is kOk.
  if (inOut.empty()) return DbResult(resdb::kOk);
  return Store().ListByNames(db, type, detail, inOut, out);
}
RESULT_PAIR ListByOids(Db db, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) {
  // As in ListByNames, neither db nor out is touched for an empty list.
  if (inOut.empty()) return DbResult(resdb::kOk);
  return Store().ListByOids(db, type, detail, inOut, out);
}
// Fits a plain function pointer and its context to the callable the store expects. It takes no
// connection from the caller, and its bool cannot tell a failure from finding nothing.
bool FindFirst(RESDB_FIND_PREDICATE predicate, const void* context, std::int32_t type, LORQ_RESOURCE_PTR& found) {
  // Without a predicate nothing can match; found stays as the caller left it.
  if (!predicate) return false;
  // The lambda refers to this call's own parameters, so it is valid only until FindFirst returns.
  // The predicate receives the address of the resource pointer, not the pointer itself; one that
  // wants to keep the resource must copy the pointer, as the address may not outlive the call.
  return Store().FindFirst([&](const LORQ_RESOURCE_PTR& candidate) { return predicate(&candidate, context); }, type,
                           found);
}
// An empty patterns list is not answered here, unlike the empty lists of ListByNames and
// ListByOids; it goes on to the store.
RESULT_PAIR Search(Db db, Text userOid, std::int32_t type, int mode, bool detail,
                   const std::vector<std::string>& patterns, LORQ_RESOURCE_LIST& out) {
  return Store().Search(db, userOid, type, mode, detail, patterns, out);
}
// Returns a bare number with no RESULT_PAIR beside it, so a caller can learn of a failure only
// from the number itself.
std::int32_t GetGroupLeaf(Db db, Text groupOid) { return Store().GetGroupLeaf(db, groupOid); }

// This and the other entries that return void report through result, which must be read after the
// call. Where the work is left in db's open transaction, a good result is not final:
// CloseConnection may still fail to commit and roll it back.
void AddRes(Db db, Text userOid, Text groupOid, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result) {
  Store().AddRes(db, userOid, groupOid, resource, result);
}
void ModRes(Db db, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result, std::string& groupOut) {
  Store().ModRes(db, resource, result, groupOut);
}
// The target group comes before the resource and no user is passed, whereas AddRes takes a user
// and then the group. Both are plain strings, so a mix-up compiles.
void MovRes(Db db, Text targetGroupOid, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result,
            std::string& groupOut) {
  Store().MovRes(db, targetGroupOid, resource, result, groupOut);
}
// removedOut is a pointer where the other outputs are references; it is handed on untested, null
// included.
void DelRes(Db db, Text userOid, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result, std::string& groupOut,
            LORQ_RESOURCE_LIST* removedOut) {
  Store().DelRes(db, userOid, resource, result, groupOut, removedOut);
}

// types is a set, so a type can be asked for only once in a call.
RESULT_PAIR ListXmlUiModels(Db db, const std::set<std::int32_t>& types, MODEL_LIST_MAP& out) {
  return Store().ListXmlUiModels(db, types, out);
}
RESULT_PAIR GetXmlUi(Db db, const std::vector<XML_UI_REQUEST>& requests, XML_UI_TEXT_MAP& out) {
  return Store().GetXmlUi(db, requests, out);
}
void SetXmlUi(Db db, std::int32_t type, Text model, Text xml, RESULT_PAIR& result) {
  Store().SetXmlUi(db, type, model, xml, result);
}
void DelXmlUi(Db db, std::int32_t type, Text model, RESULT_PAIR& result) { Store().DelXmlUi(db, type, model, result); }
// The one list carries the question in and the answer out, so a caller that needs its original
// list must keep a copy.
RESULT_PAIR GetMatrixScript(Db db, KEYED_TEXT_LIST& inOut) { return Store().GetMatrixScript(db, inOut); }
void SetMatrixScript(Db db, Text model, Text script, RESULT_PAIR& result) {
  Store().SetMatrixScript(db, model, script, result);
}
void DelMatrixScript(Db db, Text model, RESULT_PAIR& result) { Store().DelMatrixScript(db, model, result); }
void SetCustomData(Db db, Text oid, Text data, RESULT_PAIR& result) { Store().SetCustomData(db, oid, data, result); }
RESULT_PAIR GetCustomData(Db db, KEYED_TEXT_LIST& inOut, bool exact) { return Store().GetCustomData(db, inOut, exact); }
void DelCustomData(Db db, Text oid, RESULT_PAIR& result) { Store().DelCustomData(db, oid, result); }
// paramFile is an input here and stands before signalOid; in GetSignalParam it is an output and
// stands after the key. Swapping the two strings here would compile.
void SetSignalParam(Db db, Text paramFile, Text signalOid, const SIGNAL_PARAM_KEY& key, const SIGNAL_PARAM_LIST& params,
                    RESULT_PAIR& result) {
  Store().SetSignalParam(db, paramFile, signalOid, key, params, result);
}
RESULT_PAIR GetSignalParam(Db db, Text signalOid, const SIGNAL_PARAM_KEY& key, std::string& paramFile,
                           SIGNAL_PARAM_LIST& out) {
  return Store().GetSignalParam(db, signalOid, key, paramFile, out);
}
void DelParamFile(Db db, Text paramFile, RESULT_PAIR& result) { Store().DelParamFile(db, paramFile, result); }
RESULT_PAIR ListParamFiles(Db db, std::vector<std::string>& out) { return Store().ListParamFiles(db, out); }
RESULT_PAIR GetUserRight(Db db, Text userOid, std::int32_t type, Text parentGroupOid, std::shared_ptr<USER_RIGHT>& out) {
  return Store().GetUserRight(db, userOid, type, parentGroupOid, out);
}
// grants and revokes have the same type, so exchanging them compiles and would give what was to be
// taken away.
RESULT_PAIR SetUserRight(Db db, Text userOid, const USER_RIGHT_LIST& grants, const USER_RIGHT_LIST& revokes) {
  return Store().SetUserRight(db, userOid, grants, revokes);
}
}  // namespace

// Points the table at the functions above. The slots named here are overwritten whatever they
// held, so a table that served another provider can be filled again. A slot added to the table
// needs a line here too, or it keeps its earlier value.
void FillBuiltInProvider(RESDB_PROVIDER_TABLE& t) {
  t.ResDBOpen = Open;
  t.ResDBClose = Close;
  t.ResDBGetName = GetName;
  t.ResDBReserved3 = Reserved3;
  t.ResDBServerAdded = ServerAdded;
  t.ResDBServerChanged = ServerChanged;
  t.ResDBServerDeleted = ServerDeleted;
  t.ResDBOpenConnection = OpenConnection;
  t.ResDBCloseConnection = CloseConnection;
  t.ResDBListAll = ListAll;
  t.ResDBListByOutput = ListByOutput;
  t.ResDBListStoredResources = ListStoredResources;
  t.ResDBReadShownName = ReadShownName;
  t.ResDBListPage = ListPage;
  t.ResDBListByGroup = ListByGroup;
  t.ResDBListByGroupAmong = ListByGroupAmong;
  t.ResDBListAllAmong = ListAllAmong;
  t.ResDBListByNames = ListByNames;
  t.ResDBListByOids = ListByOids;
  t.ResDBFindFirst = FindFirst;
  t.ResDBSearch = Search;
  t.ResDBGetGroupLeaf = GetGroupLeaf;
  t.ResDBAddRes = AddRes;
  t.ResDBModRes = ModRes;
  t.ResDBMovRes = MovRes;
  t.ResDBDelRes = DelRes;
  t.ResDBReserved22 = Reserved22;
  t.ResDBListXmlUiModels = ListXmlUiModels;
  t.ResDBGetXmlUi = GetXmlUi;
  t.ResDBSetXmlUi = SetXmlUi;
  t.ResDBDelXmlUi = DelXmlUi;
  t.ResDBGetMatrixScript = GetMatrixScript;
  t.ResDBSetMatrixScript = SetMatrixScript;
  t.ResDBDelMatrixScript = DelMatrixScript;
  t.ResDBSetCustomData = SetCustomData;
  t.ResDBGetCustomData = GetCustomData;
  t.ResDBDelCustomData = DelCustomData;
  t.ResDBSetSignalParam = SetSignalParam;
  t.ResDBGetSignalParam = GetSignalParam;
  t.ResDBDelParamFile = DelParamFile;
  t.ResDBListParamFiles = ListParamFiles;
  t.ResDBGetUserRight = GetUserRight;
  t.ResDBSetUserRight = SetUserRight;
  // Callers must test this slot before calling through it.
  t.ResDBListByOidsEx = nullptr;  // the built-in store takes no further flags
  t.ResDBReserved40 = Reserved40;
  // Let go last: should this be the final reference to a loaded module, the slots set above no
  // longer point into its code.
  t.module.reset();
}
