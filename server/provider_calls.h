#pragma once
// The resource manager's calls of a provider's entries, one function each. A provider without the entry
// is skipped: the functions then return nullopt (or false, null, 0) and touch nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "resdb/resdb_provider.h"

namespace provider {

using Connection = CppSQLite3DB*;

// A connection inside a begun transaction, or null (also when the entry is missing).
Connection OpenConnection(const CResDB& db);
// Gives the connection back; the provider commits and closes it. The commit's outcome: a failed commit
// has been rolled back, so nothing done on the connection was kept. Success for a null connection.
RESULT_PAIR CloseConnection(const CResDB& db, Connection connection);
void Close(const CResDB& db);

std::optional<RESULT_PAIR> ListAll(const CResDB& db, const std::string& userOid, std::int32_t type, bool full,
                                   LORQ_RESOURCE_LIST& out);
// ListAll, taken from listed where the provider can (see ResDBListAllAmong); a plain ListAll for a provider
// without the entry.
std::optional<RESULT_PAIR> ListAllAmong(const CResDB& db, const std::string& userOid, std::int32_t type, bool full,
                                        const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                        LORQ_RESOURCE_LIST& out);
std::optional<RESULT_PAIR> ListByOutput(const CResDB& db, Connection connection, std::int32_t type, int outputFlags,
                                        LORQ_RESOURCE_LIST& out);
// ListByOutput of several types into out by type: through the provider's entry that reads them all at
// once when it has one, else type by type; the first failure of the calls made, or nullopt when the
// provider lists nothing by output.
std::optional<RESULT_PAIR> ListStoredResources(const CResDB& db, Connection connection,
                                               const std::vector<std::int32_t>& types, int outputFlags,
                                               std::map<std::int32_t, LORQ_RESOURCE_LIST>& out);
std::optional<RESULT_PAIR> ReadShownName(const CResDB& db, std::int32_t type, const std::string& oid, bool& found,
                                         std::string& out);
std::optional<RESULT_PAIR> ListByGroup(const CResDB& db, const std::string& userOid, const std::string& groupOid,
                                       bool full, std::int32_t& memberType, LORQ_RESOURCE_LIST& members,
                                       LORQ_RESOURCE_LIST& groups);
// ListByGroup of brief records, with the members taken from listed where the provider can (see
// ResDBListByGroupAmong); a plain ListByGroup for a provider without the entry.
std::optional<RESULT_PAIR> ListByGroupAmong(const CResDB& db, const std::string& userOid, const std::string& groupOid,
                                            const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                            std::int32_t& memberType, LORQ_RESOURCE_LIST& members,
                                            LORQ_RESOURCE_LIST& groups);
std::optional<RESULT_PAIR> ListByNames(const CResDB& db, std::int32_t type, bool full, LORQ_RESOURCE_LIST& requests,
                                       LORQ_RESOURCE_LIST& found);
// By OID: the extended entry when the provider has it, else the plain one.
std::optional<RESULT_PAIR> ListByOids(const CResDB& db, std::int32_t type, bool full, LORQ_RESOURCE_LIST& requests,
                                      LORQ_RESOURCE_LIST& found);
// The member type of a group; 0 when unknown or the entry is missing.
std::int32_t GetGroupLeaf(const CResDB& db, Connection connection, const std::string& groupOid);

// The writes set result only when the entry exists.
void AddRes(const CResDB& db, Connection connection, const std::string& userOid, const std::string& groupOid,
            LORQ_RESOURCE_PTR resource, RESULT_PAIR& result);
void ModRes(const CResDB& db, Connection connection, LORQ_RESOURCE_PTR resource, RESULT_PAIR& result,
            std::string& groupOut);
void DelRes(const CResDB& db, Connection connection, const std::string& userOid, LORQ_RESOURCE_PTR resource,
            RESULT_PAIR& result, std::string& groupOut, LORQ_RESOURCE_LIST& removedOut);

std::optional<RESULT_PAIR> ListXmlUiModels(const CResDB& db, std::int32_t type, MODEL_LIST_MAP& out);
std::optional<RESULT_PAIR> GetXmlUi(const CResDB& db, const std::vector<XML_UI_REQUEST>& requests, XML_UI_TEXT_MAP& out);
bool SetXmlUi(const CResDB& db, Connection connection, std::int32_t type, const std::string& model,
              const std::string& xml, RESULT_PAIR& result);
bool DelXmlUi(const CResDB& db, Connection connection, std::int32_t type, const std::string& model,
              RESULT_PAIR& result);
std::optional<RESULT_PAIR> GetMatrixScript(const CResDB& db, KEYED_TEXT_LIST& inOut);
bool SetMatrixScript(const CResDB& db, Connection connection, const std::string& model, const std::string& script,
                     RESULT_PAIR& result);
bool DelMatrixScript(const CResDB& db, Connection connection, const std::string& model, RESULT_PAIR& result);
std::optional<RESULT_PAIR> GetCustomData(const CResDB& db, KEYED_TEXT_LIST& inOut);
bool SetCustomData(const CResDB& db, Connection connection, const std::string& oid, const std::string& data,
                   RESULT_PAIR& result);
bool DelCustomData(const CResDB& db, Connection connection, const std::string& oid, RESULT_PAIR& result);

void ServerAdded(const CResDB& db, LORQ_RESOURCE_PTR server);
void ServerChanged(const CResDB& db, LORQ_RESOURCE_PTR server);
void ServerDeleted(const CResDB& db, LORQ_RESOURCE_PTR server);

}  // namespace provider
