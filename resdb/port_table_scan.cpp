#include "resdb/port_table_scan.h"

#include <cstdint>

namespace resdb {
bool ScansPortTableWhole(CppSQLite3DB& db, const char* table, std::size_t devices) {
  constexpr std::int64_t kRowsPerDeviceSearch = 8;
  auto stmt = db.CompileStatement(std::string("SELECT max(rowid) FROM ") + table + ";");
  const auto q = stmt.ExecQuery();
  const std::int64_t rows = q.Eof() ? 0 : q.GetInt64Field(0);  // at least the rows there are
  return static_cast<std::int64_t>(devices) * kRowsPerDeviceSearch >= rows;
}

const NumberSet& ParsedText::Of(std::string_view column) {
  if (!parsed_ || column != text_) {
    text_.assign(column);
    set_.clear();
    parse_(column, set_);
    parsed_ = true;
  }
  return set_;
}

std::int32_t TextCodes::Of(std::string_view column) {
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
