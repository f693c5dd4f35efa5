// The XML texts kept per resource type and model (table XML_UI).
#include <set>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "resdb/change_notice.h"
#include "resdb/lorq_db.h"
#include "resdb/operation_connection.h"
#include "resdb/sql_batches.h"
#include "resdb/sql_text.h"

using namespace resdb;

namespace {
// The matrix-script models, in the order they were stored.
void AppendMatrixScriptModels(CppSQLite3DB& db, std::vector<std::string>& out) {
  try {
    for (auto q = db.ExecQuery("SELECT MODEL FROM MATRIX_SCRIPT ORDER BY rowid;"); q.HasStatement() && !q.Eof();
         q.NextRow()) {
      if (!q.FieldIsNull(0)) out.push_back(q.GetStringField(0));
    }
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  }
}
}  // namespace

RESULT_PAIR CLORQDB::ListXmlUiModels(CppSQLite3DB* given, const std::set<std::int32_t>& types,
                                     MODEL_LIST_MAP& out) {
  if (types.empty()) return DbResult(kOk);
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  // Script models go in first, so under the matrix type they stand before those of XML_UI, and a
  // model in both tables is listed twice. Indexing out creates the matrix entry even when there
  // are no scripts.
  if (types.count(restype::kMatrix)) AppendMatrixScriptModels(*db, out[restype::kMatrix]);

  std::vector<std::string> names;
  for (const std::int32_t type : types) {
    const std::string& name = ResTypeToName(type);
    // A name shared by two codes is asked for once: a repeat within one IN list would do no harm,
    // but in two batches it would return the same rows twice.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  try {
    // SQLite limits the parameters of a statement, hence the batches. ORDER BY rowid sorts only
    // within a batch, but as a name falls in just one, its models still come in rowid order.
    ForEachBatch(names, kMaxBoundValues, [&](std::span<const std::string> batch) {
      auto stmt = db->CompileStatement("SELECT TYPE, MODEL FROM XML_UI WHERE TYPE IN (" +
                                       Placeholders(batch.size()) + ") ORDER BY rowid;");
      for (std::size_t i = 0; i < batch.size(); ++i) stmt.Bind(static_cast<int>(i + 1), batch[i]);
      for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
        const std::int32_t code = ResTypeFromName(q.GetTextView(0));
        // The code comes from the row's own TYPE text; a row whose name reads back as
        // kNotSupported is dropped.
        if (code != restype::kNotSupported && !q.FieldIsNull(1)) out[code].push_back(q.GetStringField(1));
      }
    });
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  }
  return DbResult(kOk);
}

RESULT_PAIR CLORQDB::GetXmlUi(CppSQLite3DB* given, const std::vector<XML_UI_REQUEST>& requests,
                              XML_UI_TEXT_MAP& out) {
  if (requests.empty()) return DbResult(kOk);
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);

  // (type name, model); models compare without case, as the column does, so that no row comes twice.
  std::vector<std::pair<std::string, std::string>> keys;
  std::set<std::pair<std::string, std::string>> seen;
  for (const XML_UI_REQUEST& request : requests) {
    const std::string& name = ResTypeToName(request.type);
    // seen holds the folded model, keys the spelling of the first request: AB1 and then ab1 of one
    // type leave the single key AB1.
    if (seen.emplace(name, platform::ToLowerAscii(request.model)).second) keys.emplace_back(name, request.model);
  }
  try {
    // A key takes two parameters, so a batch holds half as many keys: three keys bind six values.
    ForEachBatch(keys, kMaxBoundValues / 2, [&](std::span<const std::pair<std::string, std::string>> batch) {
      auto stmt = db->CompileStatement("SELECT TYPE, MODEL, XML FROM XML_UI WHERE (MODEL, TYPE) IN (VALUES " +
                                       PlaceholderRows(batch.size(), 2) + ") ORDER BY rowid;");
      int index = 1;
      for (const auto& [name, model] : batch) {
        // The pair is held as (name, model) but the SQL compares (MODEL, TYPE), so the model has
        // to be bound first.
        stmt.Bind(index++, model);
        stmt.Bind(index++, name);
      }
      for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
        const std::int32_t code = ResTypeFromName(q.GetTextView(0));
        if (code == restype::kNotSupported || q.FieldIsNull(1) || q.FieldIsNull(2)) continue;
        // The model is given as the row spells it, which may differ in case from the request; a
        // key without a row adds nothing to out.
        out[code].emplace_back(q.GetStringField(1), q.GetStringField(2));
      }
    });
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
  }
  return DbResult(kOk);
}

void CLORQDB::SetXmlUi(CppSQLite3DB* db, std::int32_t type, const std::string& model, const std::string& xml,
                       RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        // TYPE holds the name, not the code, and both readers look it up that way. Where a unique
        // key matches, REPLACE gives the row a new rowid, so a rewritten model moves behind the
        // others of its type in ListXmlUiModels.
        ExecWith(c, "REPLACE INTO XML_UI (TYPE, MODEL, XML) VALUES ( ?, ?, ? );", ResTypeToName(type), model, xml);
      },
      [&] { return notice::XmlUiUpdated(type, model, xml); });
}

void CLORQDB::DelXmlUi(CppSQLite3DB* db, std::int32_t type, const std::string& model, RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        ExecWith(c, "DELETE FROM XML_UI WHERE MODEL = ? AND TYPE = ?;", model, ResTypeToName(type));
      },
      [&] { return notice::XmlUiDeleted(type, model); });
}
