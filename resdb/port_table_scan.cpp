/*
 * Weighs one pass over many rows against a search per device, both counted in rows read, and
 * reuses what a column text was read as when it comes again. SpanOf supplies the bounds that
 * SpanPays and CountSpanRows bind; the OIDs must outlive the span, which only views them.
 */
#include "resdb/port_table_scan.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text.h"

namespace resdb {
namespace {
constexpr std::int64_t kRowsPerDeviceSearch = 8;
}  // namespace

bool ScansPortTableWhole(CppSQLite3DB& db, const char* table, std::size_t devices) {
  auto stmt = db.CompileStatement(std::string("SELECT max(rowid) FROM ") + table + ";");
  const auto q = stmt.ExecQuery();
  const std::int64_t rows = q.Eof() ? 0 : q.GetInt64Field(0);  // at least the rows there are
  // With 100 devices, a table whose highest rowid is 800 is read whole and one with 801 is not.
  // Gaps left by deleted rows make a table look larger and so favour the searches.
  return static_cast<std::int64_t>(devices) * kRowsPerDeviceSearch >= rows;
}

namespace {
// What finding the rows of so many devices one by one costs in rows read.
std::int64_t SearchCost(std::size_t devices) { return static_cast<std::int64_t>(devices) * kRowsPerDeviceSearch; }

// The walk over the span of a statement that selects from the rows of the span (its places 1 and 2) no
// more than the searches cost and one more (place 3).
CppSQLite3Statement SpanWalk(CppSQLite3DB& db, const std::string& sql, const OidSpan& span, std::size_t devices) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, span.first);
  stmt.Bind(2, span.last);
  // The extra row shows that the cost was exceeded: 10 devices cost 80, so the limit is 81, and a
  // count of 81 means too many without walking the rest.
  stmt.Bind(3, static_cast<int>(std::min<std::int64_t>(SearchCost(devices) + 1, std::numeric_limits<int>::max())));
  return stmt;
}
}  // namespace

bool SpanPays(CppSQLite3DB& db, const char* table, const OidSpan& span, std::size_t devices) {
  auto stmt = SpanWalk(db, std::string("SELECT count(*) FROM (SELECT 1 FROM ") + table +
                               " WHERE OID BETWEEN ? AND ? LIMIT ?);", span, devices);
  const auto q = stmt.ExecQuery();
  return !q.Eof() && q.GetInt64Field(0) <= SearchCost(devices);
}

SpanRows CountSpanRows(CppSQLite3DB& db, const char* table, const OidSpan& span, std::size_t devices) {
  auto stmt = SpanWalk(db, std::string("SELECT rowid FROM ") + table + " WHERE OID BETWEEN ? AND ? LIMIT ?;", span,
                       devices);
  SpanRows found;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    const std::int64_t rowid = q.GetInt64Field(0);
    // Index order is not rowid order, so both ends are tracked. When counted ends up false, they
    // cover just the rows walked.
    found.firstRowid = found.rows == 0 ? rowid : std::min(found.firstRowid, rowid);
    found.lastRowid = found.rows == 0 ? rowid : std::max(found.lastRowid, rowid);
    ++found.rows;
  }
  found.counted = found.rows <= SearchCost(devices);
  return found;
}

std::optional<OidSpan> SpanOf(const std::vector<const std::string*>& oids) {
  if (oids.empty()) return std::nullopt;
  OidSpan span{*oids.front(), *oids.front()};
  for (const std::string* oid : oids) {
    if (oid->find('\0') != std::string::npos) return std::nullopt;
    if (platform::CompareNoCase(*oid, span.first) < 0) span.first = *oid;
    if (platform::CompareNoCase(*oid, span.last) > 0) span.last = *oid;
  }
  return span;
}

const NumberSet& ParsedText::Of(std::string_view column) {
  // Without parsed_, a first column that is empty would equal the initial text_ and never be
  // parsed. The returned set changes with the next different text.
  if (!parsed_ || column != text_) {
    text_.assign(column);
    set_.clear();
    parse_(column, set_);
    parsed_ = true;
  }
  return set_;
}

std::int32_t TextCodes::Of(std::string_view column) {
  // Nothing is evicted: once eight texts are kept, a ninth goes through code_ each time it comes.
  for (std::size_t i = 0; i < kept_; ++i) {
    if (texts_[i] == column) return codes_[i];
  }
  const std::int32_t code = code_(column);
  if (kept_ < kKept) {
    texts_[kept_].assign(column);
    codes_[kept_++] = code;
  }
  return code;
}
}  // namespace resdb
