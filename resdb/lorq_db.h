#pragma once
// The database object: the one way into Resource.db. It knows the file, opens connections, and runs the
// auxiliary stores (XML texts per type and model, matrix scripts, custom data, signal parameters). After
// every write that succeeded it offers a change notice to the client-platform link, when one is registered
// and up.
//
// Every operation that takes a connection runs on it when one is given (a connection from OpenConnection,
// inside the caller's transaction) and otherwise on a private connection of its own, closed before the
// operation returns. Each write runs under a savepoint: it takes effect whole or not at all, inside the
// caller's transaction as well as on a private connection.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/result_pair.h"
#include "core/singleton.h"
#include "resdb/notice_link.h"
#include "resdb/signal_param_key.h"
#include "resdb/sqlite_wrapper.h"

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
  // The file the connections open; empty until Open sets it.
  const std::string& DatabasePath() const { return path_; }
  void SetDatabasePath(std::string path) { path_ = std::move(path); }

  // The client-platform link the notices go to; null removes it.
  void SetNoticeLink(std::shared_ptr<IResNoticeLink> link);

  // ---- connections ----
  // A new connection inside "begin transaction", or null when the file cannot be opened.
  std::unique_ptr<CppSQLite3DB> OpenConnection();
  // A new connection without a transaction, or null.
  std::unique_ptr<CppSQLite3DB> OpenPrivateConnection();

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

 private:
  // One write of the auxiliary stores: work runs under a savepoint on the caller's connection or a private
  // one; result is {0} when it went through, {-1} when a statement failed, {0x1006} without a connection;
  // on success the notice that buildNotice makes is sent.
  void RunStoreWrite(CppSQLite3DB* db, RESULT_PAIR& result, const std::function<void(CppSQLite3DB&)>& work,
                     const std::function<std::string()>& buildNotice);
  // Builds the notice and hands it to the link, only when a link is registered and up.
  void SendNotice(const std::function<std::string()>& build);

  std::string path_;
  std::mutex linkMutex_;
  std::shared_ptr<IResNoticeLink> link_;
};
