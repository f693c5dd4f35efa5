/*
 * Passes the resource manager's calls on to the function table of a CResDB, keeping no state of
 * its own. Functions with a connection parameter hand the caller's connection to the entry, so
 * several writes can share the one from OpenConnection until CloseConnection ends it; the reads
 * without that parameter pass null instead. An empty optional means that no entry was called,
 * which is different from a failed RESULT_PAIR returned by an entry. Four reads choose between two
 * entries, depending on which the provider has.
 */
#include "server/provider_calls.h"

namespace provider {

// Each call tests its entry first: a provider may leave any entry empty.
#define ENTRY(db, name) ((db).Table().name)

Connection OpenConnection(const CResDB& db) {
  auto entry = ENTRY(db, ResDBOpenConnection);
  return entry ? entry() : nullptr;
}

RESULT_PAIR CloseConnection(const CResDB& db, Connection connection) {
  auto entry = ENTRY(db, ResDBCloseConnection);
  // A null connection is answered here and never reaches the entry, so a caller can pass on what
  // OpenConnection returned without testing it.
  if (!connection || !entry) return {0, result_module::kServer};
  return entry(connection);
}

void Close(const CResDB& db) {
  if (auto entry = ENTRY(db, ResDBClose)) entry();
}

std::optional<RESULT_PAIR> ListAll(const CResDB& db, const std::string& userOid, std::int32_t type, bool full,
                                   LORQ_RESOURCE_LIST& out) {
  auto entry = ENTRY(db, ResDBListAll);
  if (!entry) return std::nullopt;
  return entry(nullptr, userOid, type, full, out);
}

std::optional<RESULT_PAIR> ListAllAmong(const CResDB& db, const std::string& userOid, std::int32_t type, bool full,
                                        const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                        LORQ_RESOURCE_LIST& out) {
  auto entry = ENTRY(db, ResDBListAllAmong);
  // Without the entry, listed is ignored and the answer is ListAll's, so nullopt comes back only
  // when both entries are missing.
  if (!entry) return ListAll(db, userOid, type, full, out);
  return entry(nullptr, userOid, type, full, listed, out);
}

std::optional<RESULT_PAIR> ListByOutput(const CResDB& db, Connection connection, std::int32_t type, int outputFlags,
                                        LORQ_RESOURCE_LIST& out) {
  // The missing entry is the one case that gives nullopt; ListStoredResources relies on this when
  // it uses the result without testing it.
  auto entry = ENTRY(db, ResDBListByOutput);
  if (!entry) return std::nullopt;
  return entry(connection, type, outputFlags, out);
}

std::optional<RESULT_PAIR> ListStoredResources(const CResDB& db, Connection connection,
                                               const std::vector<std::int32_t>& types, int outputFlags,
                                               std::map<std::int32_t, LORQ_RESOURCE_LIST>& out) {
  if (auto entry = ENTRY(db, ResDBListStoredResources)) return entry(connection, types, outputFlags, out);
  // Tested before the loop, so that each ListByOutput call below is sure to hold a value and out
  // gains no keys when the provider has neither entry.
  if (!ENTRY(db, ResDBListByOutput)) return std::nullopt;
  std::optional<RESULT_PAIR> first;
  for (const std::int32_t type : types) {
    // out[type] creates the list before the call, so each requested type ends up with a key in
    // out, even when its call fails.
    const auto result = ListByOutput(db, connection, type, outputFlags, out[type]);
    // A failure does not stop the loop: the remaining types are still read. With the outcomes
    // success, failure A, failure B, first starts as the success, is replaced by A and then stays
    // A, because it no longer counts as succeeded. With no types at all, first stays empty and the
    // result is nullopt.
    if (!first || (first->Succeeded() && result->Failed())) first = result;
  }
  return first;
}

std::optional<RESULT_PAIR> ReadShownName(const CResDB& db, std::int32_t type, const std::string& oid, bool& found,
                                         std::string& out) {
  auto entry = ENTRY(db, ResDBReadShownName);
  // found and out keep the caller's values here, so found needs a value before the call if it is
  // read without checking the optional.
  if (!entry) return std::nullopt;
  return entry(nullptr, type, oid, found, out);
}

std::optional<RESULT_PAIR> ListByGroup(const CResDB& db, const std::string& userOid, const std::string& groupOid,
                                       bool full, std::int32_t& memberType, LORQ_RESOURCE_LIST& members,
                                       LORQ_RESOURCE_LIST& groups) {
  auto entry = ENTRY(db, ResDBListByGroup);
  if (!entry) return std::nullopt;
  return entry(nullptr, userOid, groupOid, full, memberType, members, groups);
}

std::optional<RESULT_PAIR> ListByGroupAmong(const CResDB& db, const std::string& userOid, const std::string& groupOid,
                                            const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                            std::int32_t& memberType, LORQ_RESOURCE_LIST& members,
                                            LORQ_RESOURCE_LIST& groups) {
  auto entry = ENTRY(db, ResDBListByGroupAmong);
  // This entry has no parameter for full, and its records are brief ones, so the fallback asks
  // ListByGroup for the same with false.
  if (!entry) return ListByGroup(db, userOid, groupOid, false, memberType, members, groups);
  return entry(nullptr, userOid, groupOid, listed, memberType, members, groups);
}

std::optional<RESULT_PAIR> ListByNames(const CResDB& db, std::int32_t type, bool full, LORQ_RESOURCE_LIST& requests,
                                       LORQ_RESOURCE_LIST& found) {
  auto entry = ENTRY(db, ResDBListByNames);
  if (!entry) return std::nullopt;
  return entry(nullptr, type, full, requests, found);
}

std::optional<RESULT_PAIR> ListByOids(const CResDB& db, std::int32_t type, bool full, LORQ_RESOURCE_LIST& requests,
                                      LORQ_RESOURCE_LIST& found) {
  // The extended entry wins whenever it exists, even if the plain one is there too. Its two
  // additional arguments are fixed at 0 and 1, as callers of this function have no parameters for
  // them.
  if (auto extended = ENTRY(db, ResDBListByOidsEx)) return extended(nullptr, type, full, 0, 1, requests, found);
  auto entry = ENTRY(db, ResDBListByOids);
  if (!entry) return std::nullopt;
  return entry(nullptr, type, full, requests, found);
}

std::int32_t GetGroupLeaf(const CResDB& db, Connection connection, const std::string& groupOid) {
  auto entry = ENTRY(db, ResDBGetGroupLeaf);
  return entry ? entry(connection, groupOid) : 0;
}

void AddRes(const CResDB& db, Connection connection, const std::string& userOid, const std::string& groupOid,
            LORQ_RESOURCE_PTR resource, RESULT_PAIR& result) {
  // Nothing tells the caller that the entry was missing: result just keeps its earlier value. A
  // caller that must notice this has to preset result. ModRes and DelRes work the same way, and
  // their other outputs stay unchanged too.
  if (auto entry = ENTRY(db, ResDBAddRes)) entry(connection, userOid, groupOid, resource, result);
}

void ModRes(const CResDB& db, Connection connection, LORQ_RESOURCE_PTR resource, RESULT_PAIR& result,
            std::string& groupOut) {
  if (auto entry = ENTRY(db, ResDBModRes)) entry(connection, resource, result, groupOut);
}

void DelRes(const CResDB& db, Connection connection, const std::string& userOid, LORQ_RESOURCE_PTR resource,
            RESULT_PAIR& result, std::string& groupOut, LORQ_RESOURCE_LIST& removedOut) {
  // The entry takes the list of removed resources by pointer; from here it is never null.
  if (auto entry = ENTRY(db, ResDBDelRes)) entry(connection, userOid, resource, result, groupOut, &removedOut);
}

std::optional<RESULT_PAIR> ListXmlUiModels(const CResDB& db, std::int32_t type, MODEL_LIST_MAP& out) {
  auto entry = ENTRY(db, ResDBListXmlUiModels);
  if (!entry) return std::nullopt;
  // The entry takes a set of types, so the single type travels as a set of one.
  const std::set<std::int32_t> types{type};
  return entry(nullptr, types, out);
}

std::optional<RESULT_PAIR> GetXmlUi(const CResDB& db, const std::vector<XML_UI_REQUEST>& requests,
                                    XML_UI_TEXT_MAP& out) {
  auto entry = ENTRY(db, ResDBGetXmlUi);
  if (!entry) return std::nullopt;
  return entry(nullptr, requests, out);
}

bool SetXmlUi(const CResDB& db, Connection connection, std::int32_t type, const std::string& model,
              const std::string& xml, RESULT_PAIR& result) {
  auto entry = ENTRY(db, ResDBSetXmlUi);
  if (entry) entry(connection, type, model, xml, result);
  // True says only that the entry was called; whether the write succeeded is in result. On false,
  // result is untouched and must not be read as an outcome. The other Set and Del functions below
  // that return bool follow the same rule.
  return entry != nullptr;
}

bool DelXmlUi(const CResDB& db, Connection connection, std::int32_t type, const std::string& model,
              RESULT_PAIR& result) {
  auto entry = ENTRY(db, ResDBDelXmlUi);
  if (entry) entry(connection, type, model, result);
  return entry != nullptr;
}

std::optional<RESULT_PAIR> GetMatrixScript(const CResDB& db, KEYED_TEXT_LIST& inOut) {
  auto entry = ENTRY(db, ResDBGetMatrixScript);
  if (!entry) return std::nullopt;
  // The list is the only argument besides the null connection, so it carries both the request and
  // the answer. It is unchanged when nullopt is returned.
  return entry(nullptr, inOut);
}

bool SetMatrixScript(const CResDB& db, Connection connection, const std::string& model, const std::string& script,
                     RESULT_PAIR& result) {
  auto entry = ENTRY(db, ResDBSetMatrixScript);
  if (entry) entry(connection, model, script, result);
  return entry != nullptr;
}

bool DelMatrixScript(const CResDB& db, Connection connection, const std::string& model, RESULT_PAIR& result) {
  auto entry = ENTRY(db, ResDBDelMatrixScript);
  if (entry) entry(connection, model, result);
  return entry != nullptr;
}

std::optional<RESULT_PAIR> GetCustomData(const CResDB& db, KEYED_TEXT_LIST& inOut) {
  auto entry = ENTRY(db, ResDBGetCustomData);
  if (!entry) return std::nullopt;
  // The last argument is fixed at true; callers of this function cannot choose it.
  return entry(nullptr, inOut, true);
}

bool SetCustomData(const CResDB& db, Connection connection, const std::string& oid, const std::string& data,
                   RESULT_PAIR& result) {
  auto entry = ENTRY(db, ResDBSetCustomData);
  if (entry) entry(connection, oid, data, result);
  return entry != nullptr;
}

bool DelCustomData(const CResDB& db, Connection connection, const std::string& oid, RESULT_PAIR& result) {
  auto entry = ENTRY(db, ResDBDelCustomData);
  if (entry) entry(connection, oid, result);
  return entry != nullptr;
}

void ServerAdded(const CResDB& db, LORQ_RESOURCE_PTR server) {
  // A notification without a result: when the entry is missing, the caller does not learn that the
  // provider was not told.
  if (auto entry = ENTRY(db, ResDBServerAdded)) entry(server);
}

void ServerChanged(const CResDB& db, LORQ_RESOURCE_PTR server) {
  // The entry needs this second argument. It goes in as false, and its value is not read after the
  // call.
  bool flag = false;
  if (auto entry = ENTRY(db, ResDBServerChanged)) entry(server, flag);
}

void ServerDeleted(const CResDB& db, LORQ_RESOURCE_PTR server) {
  if (auto entry = ENTRY(db, ResDBServerDeleted)) entry(server);
}

#undef ENTRY

}  // namespace provider
