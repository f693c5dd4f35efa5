#pragma once
// The database object: the one way into Resource.db. It knows the file, opens connections, seeds the root
// group of every resource type, owns one table object per type and hands every listing and write to the
// table of the type concerned. It also runs the auxiliary stores (XML texts per type and model, matrix
// scripts, custom data, signal parameters, user rights). After every write that succeeded it offers a
// change notice to the client-platform link, when one is registered and up.
//
// Every operation that takes a connection runs on it when one is given (a connection from OpenConnection,
// inside the caller's transaction) and otherwise on a private connection of its own, closed before the
// operation returns. Each write runs under a savepoint: it takes effect whole or not at all, inside the
// caller's transaction as well as on a private connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/rights_records.h"
#include "core/singleton.h"
#include "platform/file_id.h"
#include "resdb/connection_pool.h"
#include "resdb/held_store_gate.h"
#include "resdb/notice_link.h"
#include "resdb/operation_connection.h"
#include "resdb/resource_table.h"
#include "resdb/signal_param_key.h"
#include "resdb/sqlite_wrapper.h"
#include "resdb/store_check.h"

// Model names by resource-type code.
using MODEL_LIST_MAP = std::map<std::int32_t, std::vector<std::string>>;
// One XML text asked for: the type code and the model.
struct XML_UI_REQUEST {
  std::int32_t type = 0;
  std::string model;
};
// (model, XML text) pairs by resource-type code.
using XML_UI_TEXT_MAP = std::map<std::int32_t, std::vector<std::pair<std::string, std::string>>>;
// (key, text) pairs: (model, script) for matrix scripts, (OID, data) for custom data.
using KEYED_TEXT_LIST = std::vector<std::pair<std::string, std::string>>;

class CLORQDB : public CSingleton<CLORQDB> {
 public:
  CLORQDB();
  ~CLORQDB() override;

  // ---- store ----
  // Opens Resource.db in the work folder (see the overload).
  RESULT_PAIR Open();
  // Opens the existing file (it is never created here), builds the table objects and seeds the root groups,
  // all in one transaction: only root rows that are missing or differ from the seeded form are written, so
  // an unchanged store is only read (and opens on read-only media). {0x1000}, reported as a problem, when
  // the file cannot be opened, is no resource database, or a needed write fails; a stored group that
  // clashes with a root group stays as it is. A store that others may read or write becomes its owner's
  // alone (another user's keeps its mode). A store this user may not write opens for reading, and is told at
  // once with what to do, as after a failed write. Until the verdict of SQLite's quick check of the store is
  // in no statement changes the store, and a store that fails it is reported damaged and not changed at all
  // (its missing root rows are not written either). The check starts with StartStoreCheck, or when a change
  // waits for it.
  RESULT_PAIR Open(const std::string& path);
  // Starts the quick check of the opened store, on a thread of its own; nothing before a store is opened.
  void StartStoreCheck();
  // Whether the opened store passed the quick check, once its verdict is in (the check starts when it has
  // not); true before a store is opened.
  bool StoreIsSound();
  // The table object of a type code; a code without one gets the default table (type 0, no table name, no
  // root group), which stores nothing. Never null.
  CLORQResourceTable& GetTable(std::int32_t type);
  static std::unique_ptr<CLORQResourceTable> CreateTable(std::int32_t type);
  std::size_t TableCount() const { return tables_.size(); }

  // The file this program holds as its store (server/store_lock.h), set before Open: once the store's path
  // names another file, the store's connections write nothing. None (the default) leaves that unchecked.
  void HoldFile(std::optional<platform::FILE_ID> file) { heldFile_ = file; }

  // The file the connections open; empty until Open sets it.
  const std::string& DatabasePath() const { return path_; }
  void SetDatabasePath(std::string path);

  // The client-platform link the notices go to; null removes it.
  void SetNoticeLink(std::shared_ptr<IResNoticeLink> link);

  // ---- connections ----
  // A new connection inside "begin transaction", or null when the file cannot be opened.
  std::unique_ptr<CppSQLite3DB> OpenConnection();
  // A new connection without a transaction, or null.
  std::unique_ptr<CppSQLite3DB> OpenPrivateConnection();
  // The connection an operation given db runs on: db, or a private one of the calling thread's.
  resdb::OperationConnection Connect(CppSQLite3DB* db);

  // ---- resources ----
  // The listings of the type's table (see CLORQResourceTable); {0x1000} when no connection can be opened.
  RESULT_PAIR ListAll(CppSQLite3DB* db, const std::string& userOid, std::int32_t type, bool detail,
                      LORQ_RESOURCE_LIST& out);
  // ListAll, taken from listed, the full records of the type that a listing of the unchanged store gave
  // (CLORQResourceTable::ListAllAmong), where it holds them all.
  RESULT_PAIR ListAllAmong(CppSQLite3DB* db, const std::string& userOid, std::int32_t type, bool detail,
                           const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed, LORQ_RESOURCE_LIST& out);
  RESULT_PAIR ListByOutput(CppSQLite3DB* db, std::int32_t type, int outputFlags, LORQ_RESOURCE_LIST& out);
  // ListByOutput of every type of the list at once, into out by type (resdb::ListStoredResources): each
  // table's rows read once, the port tables once for all devices.
  RESULT_PAIR ListStoredResources(CppSQLite3DB* db, const std::vector<std::int32_t>& types, int outputFlags,
                                  std::map<std::int32_t, LORQ_RESOURCE_LIST>& out);
  RESULT_PAIR ListPage(CppSQLite3DB* db, const std::string& userOid, std::int32_t type, const std::string& anchorName,
                       bool before, int limit, bool detail, LORQ_RESOURCE_LIST& out);
  RESULT_PAIR ListByNames(CppSQLite3DB* db, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut,
                          LORQ_RESOURCE_LIST& out);
  RESULT_PAIR ListByOids(CppSQLite3DB* db, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut,
                         LORQ_RESOURCE_LIST& out);
  // The members of a group into out (leafTypeOut receives their type) and, unless the group holds groups,
  // its sub-groups followed by its resource servers into groupsOut. {-1, -1} when the group has no known
  // member type.
  RESULT_PAIR ListByGroup(CppSQLite3DB* db, const std::string& userOid, const std::string& groupOid, bool detail,
                          std::int32_t& leafTypeOut, LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut);
  // ListByGroup of brief records, with the members taken from listed, the full records of their type that a
  // listing of the unchanged store gave (CLORQResourceTable::ListByGroupAmong), where it holds them all.
  RESULT_PAIR ListByGroupAmong(CppSQLite3DB* db, const std::string& userOid, const std::string& groupOid,
                               const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed, std::int32_t& leafTypeOut,
                               LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut);
  // The name of the type's record as the screen shows it, read no further than that (see
  // CLORQResourceTable::ReadShownName); found tells whether the store holds the record.
  RESULT_PAIR ReadShownName(CppSQLite3DB* db, std::int32_t type, const std::string& oid, bool& found,
                            std::string& out);
  // The member type of a group; 0 when unknown or without a connection.
  std::int32_t GetGroupLeaf(CppSQLite3DB* db, const std::string& groupOid);
  RESULT_PAIR Search(CppSQLite3DB* db, const std::string& userOid, std::int32_t type, int mode, bool detail,
                     const std::vector<std::string>& patterns, LORQ_RESOURCE_LIST& out);
  // The first full record of the type the predicate accepts; always on a private connection.
  bool FindFirst(const CLORQResourceTable::FindPredicate& predicate, std::int32_t type, LORQ_RESOURCE_PTR& found);

  // The four resource writes, each by the table of the record's own type. result is {0x1006} without a
  // connection; after a write that succeeded its change notice is offered to the link.
  void AddRes(CppSQLite3DB* db, const std::string& userOid, const std::string& groupOid,
              const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result);
  void ModRes(CppSQLite3DB* db, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result, std::string& groupOut);
  void MovRes(CppSQLite3DB* db, const std::string& targetGroupOid, const LORQ_RESOURCE_PTR& resource,
              RESULT_PAIR& result, std::string& groupOut);
  void DelRes(CppSQLite3DB* db, const std::string& userOid, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result,
              std::string& groupOut, LORQ_RESOURCE_LIST* removedOut);

  // ---- auxiliary stores ----
  // Models that have an XML text, per type; the matrix type also lists every matrix-script model, first.
  RESULT_PAIR ListXmlUiModels(CppSQLite3DB* db, const std::set<std::int32_t>& types, MODEL_LIST_MAP& out);
  RESULT_PAIR GetXmlUi(CppSQLite3DB* db, const std::vector<XML_UI_REQUEST>& requests, XML_UI_TEXT_MAP& out);
  void SetXmlUi(CppSQLite3DB* db, std::int32_t type, const std::string& model, const std::string& xml,
                RESULT_PAIR& result);
  void DelXmlUi(CppSQLite3DB* db, std::int32_t type, const std::string& model, RESULT_PAIR& result);

  // inOut names the models on entry and holds the (model, script) pairs found on return.
  RESULT_PAIR GetMatrixScript(CppSQLite3DB* db, KEYED_TEXT_LIST& inOut);
  void SetMatrixScript(CppSQLite3DB* db, const std::string& model, const std::string& script, RESULT_PAIR& result);
  void DelMatrixScript(CppSQLite3DB* db, const std::string& model, RESULT_PAIR& result);

  void SetCustomData(CppSQLite3DB* db, const std::string& oid, const std::string& data, RESULT_PAIR& result);
  // inOut names the OIDs on entry (exact, or as substrings of the stored OIDs) and holds the (OID, data)
  // pairs found on return.
  RESULT_PAIR GetCustomData(CppSQLite3DB* db, KEYED_TEXT_LIST& inOut, bool exact);
  void DelCustomData(CppSQLite3DB* db, const std::string& oid, RESULT_PAIR& result);

  // Stores the parameters of key in paramFile and makes the signal use that file.
  void SetSignalParam(CppSQLite3DB* db, const std::string& paramFile, const std::string& signalOid,
                      const SIGNAL_PARAM_KEY& key, const SIGNAL_PARAM_LIST& params, RESULT_PAIR& result);
  // paramFile: the file to search, or empty for the signal's own; on return the file that was used.
  RESULT_PAIR GetSignalParam(CppSQLite3DB* db, const std::string& signalOid, const SIGNAL_PARAM_KEY& key,
                             std::string& paramFile, SIGNAL_PARAM_LIST& out);
  void DelParamFile(CppSQLite3DB* db, const std::string& paramFile, RESULT_PAIR& result);
  // Every parameter file but the default one.
  RESULT_PAIR ListParamFiles(CppSQLite3DB* db, std::vector<std::string>& out);

  // A user's rights on the resources of a type (results of module 0x10001 from the rights table); {0x1000,
  // 0x40001} without a connection.
  RESULT_PAIR GetUserRight(CppSQLite3DB* db, const std::string& userOid, std::int32_t type,
                           const std::string& parentGroupOid, std::shared_ptr<USER_RIGHT>& out);
  RESULT_PAIR SetUserRight(CppSQLite3DB* db, const std::string& userOid, const USER_RIGHT_LIST& grants,
                           const USER_RIGHT_LIST& revokes);

 private:
  // ListByGroup, with the members among listed when it is given.
  RESULT_PAIR ListGroup(CppSQLite3DB* db, const std::string& userOid, const std::string& groupOid, bool detail,
                        const std::map<std::int32_t, LORQ_RESOURCE_LIST>* listed, std::int32_t& leafTypeOut,
                        LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut);
  // One write: write runs on the caller's connection or a private one and gives the result; {0x1006}
  // without a connection. After a success ({0, 0x40001}) the notice that buildNotice makes is sent; after a
  // failure a store that may not be written is reported.
  void RunWrite(CppSQLite3DB* db, RESULT_PAIR& result, const std::function<RESULT_PAIR(CppSQLite3DB&)>& write,
                const std::function<std::string()>& buildNotice);
  // One write of the auxiliary stores: work runs under a savepoint; {-1} when a statement failed.
  void RunStoreWrite(CppSQLite3DB* db, RESULT_PAIR& result, const std::function<void(CppSQLite3DB&)>& work,
                     const std::function<std::string()>& buildNotice);
  // Builds the notice and hands it to the link, only when a link is registered and up.
  void SendNotice(const std::function<std::string()>& build);
  // At the open and after a failed write: when the store's path names another file than the one held, or the
  // store's file or folder may not be written, the user hears which (and what gives this user the right), once
  // until a write works again.
  void TellIfUnwritable();
  // The member types of the root groups whose OID the open found in one row only, as of the open's reading.
  void KeepSoleRoots(std::map<std::string, std::int32_t> leaves);
  // The member type of the root group of exactly that OID as the open read it, while no connection of the
  // store has committed a write since; 0 otherwise.
  std::int32_t SoleRootLeaf(const std::string& groupOid);

  std::string path_;
  std::optional<platform::FILE_ID> heldFile_;
  // The quick check of the opened store, which with the file held is the write gate of its connections.
  std::shared_ptr<resdb::StoreCheck> check_;
  std::shared_ptr<resdb::HeldStoreGate> gate_;
  resdb::ConnectionPool pool_;
  std::map<std::int32_t, std::unique_ptr<CLORQResourceTable>> tables_;
  std::unique_ptr<CLORQResourceTable> defaultTable_;
  std::mutex linkMutex_;
  std::shared_ptr<IResNoticeLink> link_;
  std::atomic<bool> unwritableTold_{false};
  std::mutex soleRootsMutex_;
  std::map<std::string, std::int32_t> soleRoots_;  // exact OIDs
  std::uint64_t soleRootsCommits_ = 0;             // the store check's count of commits when they were read
};
