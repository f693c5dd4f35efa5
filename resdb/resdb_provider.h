#pragma once
// The resource-provider interface: a table of 41 entry points and the module that holds them, through which
// the resource manager reaches a resource store, and CResDB, the provider object that owns such a table.
// The system carries one provider, the built-in one over Resource.db; a store module would export a table
// of the same layout. A caller tests an entry for null before calling it. Connections come from
// ResDBOpenConnection; a null connection asks an entry to use a private one of its own.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/rights_records.h"
#include "platform/dynamic_library.h"
#include "resdb/lorq_db.h"
#include "resdb/signal_param_key.h"
#include "resdb/sqlite_wrapper.h"

using RESDB_FIND_PREDICATE = bool (*)(const LORQ_RESOURCE_PTR* candidate, const void* context);

struct RESDB_PROVIDER_TABLE {
  using Db = CppSQLite3DB*;
  using Text = const std::string&;

  // storePath: the store's file, or null for Resource.db in the work folder.
  RESULT_PAIR (*ResDBOpen)(const std::string* storePath) = nullptr;                        // 0
  RESULT_PAIR (*ResDBClose)() = nullptr;                                                   // 1
  const char* (*ResDBGetName)() = nullptr;                                                 // 2: null when nameless
  int (*ResDBReserved3)() = nullptr;                                                       // 3
  void (*ResDBServerAdded)(const LORQ_RESOURCE_PTR& server) = nullptr;                     // 4
  void (*ResDBServerChanged)(const LORQ_RESOURCE_PTR& server, bool& changed) = nullptr;    // 5
  void (*ResDBServerDeleted)(const LORQ_RESOURCE_PTR& server) = nullptr;                   // 6
  // A connection inside a transaction; the caller hands it back to ResDBCloseConnection.
  Db (*ResDBOpenConnection)() = nullptr;                                                   // 7
  // Commits and closes; a commit that fails is rolled back and reported. Null does nothing.
  RESULT_PAIR (*ResDBCloseConnection)(Db db) = nullptr;                                    // 8
  RESULT_PAIR (*ResDBListAll)(Db, Text userOid, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& out) = nullptr;
  RESULT_PAIR (*ResDBListByOutput)(Db, std::int32_t type, int outputFlags, LORQ_RESOURCE_LIST& out) = nullptr;
  RESULT_PAIR (*ResDBListPage)(Db, Text userOid, std::int32_t type, Text anchorName, bool before, int limit,
                               bool detail, LORQ_RESOURCE_LIST& out) = nullptr;            // 11
  RESULT_PAIR (*ResDBListByGroup)(Db, Text userOid, Text groupOid, bool detail, std::int32_t& leafTypeOut,
                                  LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut) = nullptr;
  RESULT_PAIR (*ResDBListByNames)(Db, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut,
                                  LORQ_RESOURCE_LIST& out) = nullptr;                      // 13
  RESULT_PAIR (*ResDBListByOids)(Db, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut,
                                 LORQ_RESOURCE_LIST& out) = nullptr;                       // 14
  bool (*ResDBFindFirst)(RESDB_FIND_PREDICATE predicate, const void* context, std::int32_t type,
                         LORQ_RESOURCE_PTR& found) = nullptr;                              // 15
  RESULT_PAIR (*ResDBSearch)(Db, Text userOid, std::int32_t type, int mode, bool detail,
                             const std::vector<std::string>& patterns, LORQ_RESOURCE_LIST& out) = nullptr;
  std::int32_t (*ResDBGetGroupLeaf)(Db, Text groupOid) = nullptr;                          // 17
  void (*ResDBAddRes)(Db, Text userOid, Text groupOid, const LORQ_RESOURCE_PTR& resource,
                      RESULT_PAIR& result) = nullptr;                                      // 18
  void (*ResDBModRes)(Db, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result, std::string& groupOut) = nullptr;
  void (*ResDBMovRes)(Db, Text targetGroupOid, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result,
                      std::string& groupOut) = nullptr;                                    // 20
  void (*ResDBDelRes)(Db, Text userOid, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result,
                      std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) = nullptr;    // 21
  void (*ResDBReserved22)() = nullptr;                                                     // 22
  RESULT_PAIR (*ResDBListXmlUiModels)(Db, const std::set<std::int32_t>& types, MODEL_LIST_MAP& out) = nullptr;
  RESULT_PAIR (*ResDBGetXmlUi)(Db, const std::vector<XML_UI_REQUEST>& requests, XML_UI_TEXT_MAP& out) = nullptr;
  void (*ResDBSetXmlUi)(Db, std::int32_t type, Text model, Text xml, RESULT_PAIR& result) = nullptr;
  void (*ResDBDelXmlUi)(Db, std::int32_t type, Text model, RESULT_PAIR& result) = nullptr;  // 26
  RESULT_PAIR (*ResDBGetMatrixScript)(Db, KEYED_TEXT_LIST& inOut) = nullptr;               // 27
  void (*ResDBSetMatrixScript)(Db, Text model, Text script, RESULT_PAIR& result) = nullptr;
  void (*ResDBDelMatrixScript)(Db, Text model, RESULT_PAIR& result) = nullptr;             // 29
  void (*ResDBSetCustomData)(Db, Text oid, Text data, RESULT_PAIR& result) = nullptr;      // 30
  RESULT_PAIR (*ResDBGetCustomData)(Db, KEYED_TEXT_LIST& inOut, bool exact) = nullptr;     // 31
  void (*ResDBDelCustomData)(Db, Text oid, RESULT_PAIR& result) = nullptr;                 // 32
  void (*ResDBSetSignalParam)(Db, Text paramFile, Text signalOid, const SIGNAL_PARAM_KEY& key,
                              const SIGNAL_PARAM_LIST& params, RESULT_PAIR& result) = nullptr;
  RESULT_PAIR (*ResDBGetSignalParam)(Db, Text signalOid, const SIGNAL_PARAM_KEY& key, std::string& paramFile,
                                     SIGNAL_PARAM_LIST& out) = nullptr;                    // 34
  void (*ResDBDelParamFile)(Db, Text paramFile, RESULT_PAIR& result) = nullptr;            // 35
  RESULT_PAIR (*ResDBListParamFiles)(Db, std::vector<std::string>& out) = nullptr;         // 36
  RESULT_PAIR (*ResDBGetUserRight)(Db, Text userOid, std::int32_t type, Text parentGroupOid,
                                   std::shared_ptr<USER_RIGHT>& out) = nullptr;            // 37
  RESULT_PAIR (*ResDBSetUserRight)(Db, Text userOid, const USER_RIGHT_LIST& grants,
                                   const USER_RIGHT_LIST& revokes) = nullptr;              // 38
  RESULT_PAIR (*ResDBListByOidsEx)(Db, std::int32_t type, bool detail, int flagA, int flagB,
                                   LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) = nullptr;
  RESULT_PAIR (*ResDBReserved40)() = nullptr;                                              // 40
  // Beyond the 41 entries a store module's table has (null there): ResDBListByOutput of several types at
  // once, into out by type, each stored row read once (CLORQDB::ListStoredResources).
  RESULT_PAIR (*ResDBListStoredResources)(Db, const std::vector<std::int32_t>& types, int outputFlags,
                                          std::map<std::int32_t, LORQ_RESOURCE_LIST>& out) = nullptr;
  // Also beyond them: the record's name as the screen shows it, read no further than that; found tells
  // whether the store holds the record (CLORQDB::ReadShownName).
  RESULT_PAIR (*ResDBReadShownName)(Db, std::int32_t type, Text oid, bool& found, std::string& out) = nullptr;
  // Also beyond them: ResDBListByGroup of brief records, with the members taken from listed, the full
  // records of their type that a listing of the unchanged store gave, where it holds them all
  // (CLORQDB::ListByGroupAmong).
  RESULT_PAIR (*ResDBListByGroupAmong)(Db, Text userOid, Text groupOid,
                                       const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                       std::int32_t& leafTypeOut, LORQ_RESOURCE_LIST& out,
                                       LORQ_RESOURCE_LIST& groupsOut) = nullptr;
  // And ResDBListAll taken from listed in the same way (CLORQDB::ListAllAmong).
  RESULT_PAIR (*ResDBListAllAmong)(Db, Text userOid, std::int32_t type, bool detail,
                                   const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                   LORQ_RESOURCE_LIST& out) = nullptr;

  // The module the entries live in; null for the built-in provider. Freed with the table.
  std::unique_ptr<platform::DynamicLibrary> module;
};

// Fills every entry of the built-in provider over the database object (ResDBListByOidsEx stays null), and
// those beyond them.
void FillBuiltInProvider(RESDB_PROVIDER_TABLE& table);

// True when every text of the context (a std::set<std::string>) is among the values of the candidate's
// extra map; only signals and DVS devices carry such values. An empty context accepts every record.
bool ExtraValuesContainAll(const LORQ_RESOURCE_PTR* candidate, const void* context);

class CResDB : public std::enable_shared_from_this<CResDB> {
 public:
  // The built-in provider with its store opened (storePath: as ResDBOpen takes it); empty when the store
  // cannot be opened.
  static std::shared_ptr<CResDB> CreateBuiltIn(const std::string* storePath = nullptr);

  // Takes the table (table is left empty).
  explicit CResDB(std::unique_ptr<RESDB_PROVIDER_TABLE>& table);
  virtual ~CResDB();
  CResDB(const CResDB&) = delete;
  CResDB& operator=(const CResDB&) = delete;

  const std::string& Name() const { return name_; }
  const RESDB_PROVIDER_TABLE& Table() const { return *table_; }

  // Through ResDBListByOidsEx, else ResDBListByOids (without the flags); {0x2006, 0x10001} with neither.
  RESULT_PAIR QueryByOids(std::int32_t type, bool detail, int flagA, int flagB, LORQ_RESOURCE_LIST& inOut,
                          LORQ_RESOURCE_LIST& out);
  // The stored record of the OID (compared without case), or null.
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, bool detail, int flagA, int flagB, const std::string& oid);
  // The same with the store's answer: found is the record when it was read whole (also before a failure
  // that ended the read), null when the store holds none (the answer then succeeds) or could not read it.
  RESULT_PAIR LookUp(std::int32_t type, bool detail, int flagA, int flagB, const std::string& oid,
                     LORQ_RESOURCE_PTR& found);
  // The first record of the type whose extra values hold every text of context, or null.
  LORQ_RESOURCE_PTR FindResource(const std::set<std::string>& context, std::int32_t type);

 private:
  std::string name_;
  std::unique_ptr<RESDB_PROVIDER_TABLE> table_;
};
