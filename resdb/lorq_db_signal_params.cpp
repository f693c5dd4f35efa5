// Signal parameters: parameter lists per file, device, type, channel, output and model (PARAM_TABLE), and
// the parameter file each signal uses (SIGNAL_PARAM_FILE).
#include "core/vocabularies.h"
#include "platform/debug_output.h"
#include "resdb/change_notice.h"
#include "resdb/lorq_db.h"
#include "resdb/operation_connection.h"
#include "resdb/signal_param_xml.h"

using namespace resdb;

namespace {
// Fills out from the first row's PARAM_XML, when the statement gives a row.
void ReadFirstParams(CppSQLite3Statement& stmt, SIGNAL_PARAM_LIST& out) {
  // Without a row, or with a NULL in it, out stays as it was handed in, so both callers clear it
  // first.
  auto q = stmt.ExecQuery();
  if (!q.Eof() && !q.FieldIsNull(0)) SignalParamsFromXml(q.GetStringField(0), out);
}

// The parameters of key in paramFile. An empty device OID matches any device (of a non-empty OID), a channel
// of -1 any channel; the first row in stored order counts.
void QuerySignalParam(CppSQLite3DB& db, const SIGNAL_PARAM_KEY& key, const std::string& paramFile,
                      SIGNAL_PARAM_LIST& out) {
  out.clear();
  try {
    std::string sql = "SELECT PARAM_XML FROM PARAM_TABLE WHERE DEVICE_TYPE = ? AND SIGNAL_OUTPUT = ? AND MODEL = ?";
    // File and device each have a != form, so they always take one placeholder and keep the
    // numbers 4 and 5. A given file with an empty device and channel 3 yields PARAM_FILE == ?,
    // DEVICE_ID != ? and CHANNEL == ?, six values in all; with channel -1 there are five.
    sql += paramFile.empty() ? " AND PARAM_FILE != ?" : " AND PARAM_FILE == ?";
    sql += key.deviceid.empty() ? " AND DEVICE_ID != ?" : " AND DEVICE_ID == ?";
    if (key.channel != -1) sql += " AND CHANNEL == ?";
    sql += " ORDER BY rowid LIMIT 1;";
    auto stmt = db.CompileStatement(sql);
    stmt.Bind(1, ResTypeToName(key.type));
    stmt.Bind(2, SignalTypeToText(key.output));
    stmt.Bind(3, key.model);
    stmt.Bind(4, paramFile);
    stmt.Bind(5, key.deviceid);
    // Has to test the same condition as the CHANNEL clause above: without that clause there is no
    // parameter 6, and SQLite reports an error for binding one.
    if (key.channel != -1) stmt.Bind(6, key.channel);
    ReadFirstParams(stmt, out);
  } catch (const CppSQLite3Exception& e) {
    // A failed statement looks like no match: out stays empty and GetSignalParam still returns
    // kOk.
    platform::DebugOutput(e.Message());
  }
}

// The parameters of the key's type, output and model in the default file, whatever the device and channel.
void QueryDefaultSignalParam(CppSQLite3DB& db, const SIGNAL_PARAM_KEY& key, SIGNAL_PARAM_LIST& out) {
  out.clear();
  try {
    auto stmt = db.CompileStatement(
        "SELECT PARAM_XML FROM PARAM_TABLE WHERE DEVICE_TYPE = ? AND SIGNAL_OUTPUT = ? AND PARAM_FILE = ? "
        "AND MODEL = ? ORDER BY rowid LIMIT 1;");
    stmt.Bind(1, ResTypeToName(key.type));
    stmt.Bind(2, SignalTypeToText(key.output));
    // The file is parameter 3 and the model 4 here, the reverse of QuerySignalParam.
    stmt.Bind(3, kDefaultParamFile);
    stmt.Bind(4, key.model);
    ReadFirstParams(stmt, out);
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  }
}

// The file the signal uses; paramFile stays as it is when the signal names none.
void GetSignalParamFile(CppSQLite3DB& db, const std::string& signalOid, std::string& paramFile) {
  try {
    auto stmt = db.CompileStatement("SELECT PARAM_FILE FROM SIGNAL_PARAM_FILE WHERE SIGNAL_ID = ?;");
    stmt.Bind(1, signalOid);
    auto q = stmt.ExecQuery();
    if (!q.Eof()) paramFile = q.GetStringField(0);
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  }
}
}  // namespace

void CLORQDB::SetSignalParam(CppSQLite3DB* db, const std::string& paramFile, const std::string& signalOid,
                             const SIGNAL_PARAM_KEY& key, const SIGNAL_PARAM_LIST& params, RESULT_PAIR& result) {
  if (paramFile.empty()) {
    result = DbResult(kNotFound);
    return;
  }
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        // Two rows belong together: the list itself, and the signal's link to the file, which
        // GetSignalParam follows when it is given no file. Where a unique key matches, REPLACE
        // drops the old row and adds one with a new rowid, so a rewritten list comes last when a
        // wider lookup takes the first by rowid.
        ExecWith(c,
                 "REPLACE INTO PARAM_TABLE ( PARAM_FILE, DEVICE_ID, DEVICE_TYPE, CHANNEL, SIGNAL_OUTPUT, PARAM_XML, "
                 "MODEL ) VALUES ( ?, ?, ?, ?, ?, ?, ? );",
                 paramFile, key.deviceid, ResTypeToName(key.type), key.channel, SignalTypeToText(key.output),
                 SignalParamsToXml(params), key.model);
        ExecWith(c, "REPLACE INTO SIGNAL_PARAM_FILE ( SIGNAL_ID, PARAM_FILE ) VALUES ( ?, ? );", signalOid, paramFile);
      },
      [&] { return notice::SignalParamUpdated(paramFile, signalOid, key, params); });
}

RESULT_PAIR CLORQDB::GetSignalParam(CppSQLite3DB* given, const std::string& signalOid, const SIGNAL_PARAM_KEY& key,
                                    std::string& paramFile, SIGNAL_PARAM_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  // paramFile is input and output: a file named by the caller wins, else the signal's own is
  // filled in and handed back.
  if (paramFile.empty() && !signalOid.empty()) GetSignalParamFile(*db, signalOid, paramFile);
  if (!paramFile.empty()) {
    QuerySignalParam(*db, key, paramFile, out);
    // For handle 1 or 2 an empty answer widens the search within the same file: device D with
    // channel 2 is tried first, then D with any channel, then any device with any channel. Other
    // handles stop after the exact key.
    if (out.empty() && (key.handle == 1 || key.handle == 2)) {
      SIGNAL_PARAM_KEY anyChannel = key;
      anyChannel.channel = -1;
      QuerySignalParam(*db, anyChannel, paramFile, out);
      if (out.empty()) {
        anyChannel.deviceid.clear();
        QuerySignalParam(*db, anyChannel, paramFile, out);
      }
    }
  }
  // The default file serves only when neither the caller nor the signal named one: a named file
  // without matching parameters gives an empty list, not the defaults.
  if (key.usedefault && paramFile.empty() && out.empty()) QueryDefaultSignalParam(*db, key, out);
  return DbResult(kOk);
}

void CLORQDB::DelParamFile(CppSQLite3DB* db, const std::string& paramFile, RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        ExecWith(c, "DELETE FROM PARAM_TABLE WHERE PARAM_FILE = ?;", paramFile);
        // With the links gone too, signals that used this file name none, so GetSignalParam can
        // reach the default file for them.
        ExecWith(c, "DELETE FROM SIGNAL_PARAM_FILE WHERE PARAM_FILE = ?;", paramFile);
      },
      [&] { return notice::ParamFileDeleted(paramFile); });
}

RESULT_PAIR CLORQDB::ListParamFiles(CppSQLite3DB* given, std::vector<std::string>& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  try {
    auto stmt = db->CompileStatement("SELECT DISTINCT PARAM_FILE FROM PARAM_TABLE WHERE PARAM_FILE != ?;");
    stmt.Bind(1, kDefaultParamFile);
    // Names are added to what out already holds; a read error keeps those added so far and still
    // returns kOk.
    for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
      if (!q.FieldIsNull(0)) out.push_back(q.GetStringField(0));
    }
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  }
  return DbResult(kOk);
}
