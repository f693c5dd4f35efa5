// Texts kept under a key: the matrix scripts by model (MATRIX_SCRIPT) and custom data by OID
// (CUSTOM_PIXELDATA).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "resdb/change_notice.h"
#include "resdb/lorq_db.h"
#include "resdb/operation_connection.h"
#include "resdb/sql_batches.h"
#include "resdb/sql_text.h"

using namespace resdb;

namespace {
// A LIKE chain stays far below SQLite's expression-depth limit.
constexpr std::size_t kLikeTermsPerStatement = 200;
// A model longer than this is looked for while the script table is read, not through its index.
constexpr std::size_t kLongModelBytes = 64 * 1024;

// The places in inOut of its keys, each key once (foldCase: compared as the NOCASE column does).
std::vector<std::size_t> DistinctKeyIndexes(const KEYED_TEXT_LIST& inOut, bool foldCase) {
  const auto before = [foldCase](std::string_view a, std::string_view b) {
    return foldCase ? platform::CompareNoCase(a, b) < 0 : a < b;
  };
  std::vector<std::size_t> keys;
  std::set<std::string_view, decltype(before)> seen(before);
  for (std::size_t i = 0; i < inOut.size(); ++i) {
    if (seen.insert(inOut[i].first).second) keys.push_back(i);
  }
  return keys;
}

// The keys of inOut at those places, viewed where inOut holds them: a key may be a model of megabytes.
std::vector<std::string_view> KeysAt(const KEYED_TEXT_LIST& inOut, const std::vector<std::size_t>& places) {
  std::vector<std::string_view> keys;
  for (const std::size_t i : places) keys.emplace_back(inOut[i].first);
  return keys;
}

std::vector<std::string_view> DistinctKeys(const KEYED_TEXT_LIST& inOut, bool foldCase) {
  return KeysAt(inOut, DistinctKeyIndexes(inOut, foldCase));
}

// Runs "<select> (?, ?, ...) ORDER BY rowid;" per batch of keys and appends (column 0, column 1) of each row
// whose key is not NULL; the text of a NULL column 1 reads as empty.
void SelectByKeys(CppSQLite3DB& db, const std::string& select, const std::vector<std::string_view>& keys,
                  KEYED_TEXT_LIST& found) {
  ForEachBatch(keys, kMaxBoundValues, [&](std::span<const std::string_view> batch) {
    auto stmt = db.CompileStatement(select + Placeholders(batch.size()) + ") ORDER BY rowid;");
    for (std::size_t i = 0; i < batch.size(); ++i) stmt.Bind(static_cast<int>(i + 1), batch[i]);
    for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
      if (!q.FieldIsNull(0)) found.emplace_back(q.GetStringField(0), q.GetStringField(1));
    }
  });
}

// The scripts of the models, matched while the table is read in rowid order, as "SELECT MODEL, SCRIPT FROM
// MATRIX_SCRIPT WHERE MODEL IN (...) ORDER BY rowid" finds them: for a model of megabytes, whose key SQLite's
// index would read and compare more than once, and copy to bind it. The keys are at most one batch. A row
// stored with the asked spelling takes the asked model's text, moved once the table is read, in place of a
// copy of its own; asked stays whole while anything may fail.
void SelectScriptsOfLongModels(CppSQLite3DB& db, KEYED_TEXT_LIST& asked, const std::vector<std::size_t>& keys,
                               KEYED_TEXT_LIST& found) {
  constexpr int kTextClass = 3;
  struct Match {
    std::size_t key;                       // in asked
    std::optional<std::string> otherCase;  // the stored spelling, when it is not the asked one
    std::string script;
  };
  std::vector<Match> matches;
  auto stmt = db.CompileStatement("SELECT MODEL, SCRIPT FROM MATRIX_SCRIPT ORDER BY rowid;");
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (q.FieldDataType(0) != kTextClass) continue;
    const std::string_view model = q.GetTextView(0);
    for (const std::size_t key : keys) {
      const std::string& name = asked[key].first;
      // The lengths first: a row of another length costs a model of megabytes nothing more.
      if (model.size() != name.size()) continue;
      const bool sameSpelling = model == name;
      if (!sameSpelling && !platform::EqualsNoCase(model, name)) continue;
      matches.push_back({key, sameSpelling ? std::nullopt : std::optional<std::string>(model), q.GetStringField(1)});
      break;
    }
  }
  // Where each asked name went; a store without its unique model index may hold one spelling twice.
  constexpr std::size_t kNotMoved = SIZE_MAX;
  std::vector<std::size_t> movedTo(asked.size(), kNotMoved);
  for (Match& match : matches) {
    if (match.otherCase) {
      found.emplace_back(std::move(*match.otherCase), std::move(match.script));
    } else if (movedTo[match.key] != kNotMoved) {
      found.emplace_back(found[movedTo[match.key]].first, std::move(match.script));
    } else {
      movedTo[match.key] = found.size();
      found.emplace_back(std::move(asked[match.key].first), std::move(match.script));
    }
  }
}

// Custom data whose OID holds one of the texts; every row once.
void SelectBySubstrings(CppSQLite3DB& db, const std::vector<std::string_view>& texts, KEYED_TEXT_LIST& found) {
  std::set<std::string> seen;
  ForEachBatch(texts, kLikeTermsPerStatement, [&](std::span<const std::string_view> batch) {
    std::string sql = "SELECT OID, DATA FROM CUSTOM_PIXELDATA WHERE ";
    for (std::size_t i = 0; i < batch.size(); ++i) sql += i ? " OR OID LIKE ? ESCAPE '\\'" : "OID LIKE ? ESCAPE '\\'";
    auto stmt = db.CompileStatement(sql + " ORDER BY rowid;");
    for (std::size_t i = 0; i < batch.size(); ++i) stmt.Bind(static_cast<int>(i + 1), "%" + EscapeLike(batch[i]) + "%");
    for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
      if (q.FieldIsNull(0)) continue;
      std::string oid = q.GetStringField(0);
      if (seen.insert(oid).second) found.emplace_back(std::move(oid), q.GetStringField(1));
    }
  });
}

// Replaces inOut by what query finds; on a failure inOut stays as it came and the result is {-1}.
template <typename Query>
RESULT_PAIR ReplaceByFound(KEYED_TEXT_LIST& inOut, Query&& query) {
  KEYED_TEXT_LIST found;
  try {
    query(found);
  } catch (const CppSQLite3Exception& e) {
    platform::DebugOutput(e.Message());
    return DbResult(kFailed);
  }
  inOut = std::move(found);
  return DbResult(kOk);
}
}  // namespace

RESULT_PAIR CLORQDB::GetMatrixScript(CppSQLite3DB* given, KEYED_TEXT_LIST& inOut) {
  if (inOut.empty()) return DbResult(kOk);
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return ReplaceByFound(inOut, [&](KEYED_TEXT_LIST& found) {
    const std::vector<std::size_t> models = DistinctKeyIndexes(inOut, true);
    const bool someLong = std::any_of(models.begin(), models.end(),
                                      [&](std::size_t model) { return inOut[model].first.size() > kLongModelBytes; });
    if (someLong && models.size() <= kMaxBoundValues) {
      SelectScriptsOfLongModels(*db, inOut, models, found);
    } else {
      SelectByKeys(*db, "SELECT MODEL, SCRIPT FROM MATRIX_SCRIPT WHERE MODEL IN (", KeysAt(inOut, models), found);
    }
  });
}

void CLORQDB::SetMatrixScript(CppSQLite3DB* db, const std::string& model, const std::string& script,
                              RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) { ExecWith(c, "REPLACE INTO MATRIX_SCRIPT (MODEL, SCRIPT) VALUES ( ?, ? );", model, script); },
      [&] { return notice::MatrixScriptUpdated(model, script); });
}

void CLORQDB::DelMatrixScript(CppSQLite3DB* db, const std::string& model, RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) { ExecWith(c, "DELETE FROM MATRIX_SCRIPT WHERE MODEL = ?;", model); },
      [&] { return notice::MatrixScriptDeleted(model); });
}

void CLORQDB::SetCustomData(CppSQLite3DB* db, const std::string& oid, const std::string& data, RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) { ExecWith(c, "REPLACE INTO CUSTOM_PIXELDATA (OID, DATA) VALUES ( ?, ? );", oid, data); },
      [&] { return notice::CustomDataUpdated(oid, data); });
}

RESULT_PAIR CLORQDB::GetCustomData(CppSQLite3DB* given, KEYED_TEXT_LIST& inOut, bool exact) {
  if (inOut.empty()) return DbResult(kOk);
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return ReplaceByFound(inOut, [&](KEYED_TEXT_LIST& found) {
    if (exact) {
      SelectByKeys(*db, "SELECT OID, DATA FROM CUSTOM_PIXELDATA WHERE OID IN (", DistinctKeys(inOut, false), found);
    } else {
      SelectBySubstrings(*db, DistinctKeys(inOut, false), found);
    }
  });
}

void CLORQDB::DelCustomData(CppSQLite3DB* db, const std::string& oid, RESULT_PAIR& result) {
  RunStoreWrite(
      db, result,
      [&](CppSQLite3DB& c) { ExecWith(c, "DELETE FROM CUSTOM_PIXELDATA WHERE OID = ?;", oid); },
      [&] { return notice::CustomDataDeleted(oid); });
}
