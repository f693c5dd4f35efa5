#include "resdb/statement_cache.h"

#include <sqlite3.h>

namespace resdb {
StatementCache::~StatementCache() {
  for (auto& [sql, entry] : entries_) sqlite3_finalize(entry.stmt);  // null is a no-op
}

sqlite3_stmt* StatementCache::Take(std::string_view sql) {
  const auto found = entries_.find(sql);
  if (found == entries_.end()) return nullptr;
  found->second.lastUse = ++uses_;
  sqlite3_stmt* stmt = found->second.stmt;
  found->second.stmt = nullptr;
  return stmt;
}

void StatementCache::Give(sqlite3_stmt* stmt) {
  // Errors of the statement's last run were reported by that run.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  const char* sql = sqlite3_sql(stmt);
  auto found = sql ? entries_.find(std::string_view(sql)) : entries_.end();
  if (found == entries_.end() && sql) {
    if (entries_.size() >= kCapacity) Evict();
    if (entries_.size() < kCapacity) found = entries_.emplace(sql, Entry{nullptr, ++uses_}).first;
  }
  if (found == entries_.end() || found->second.stmt) {
    sqlite3_finalize(stmt);
    return;
  }
  found->second.stmt = stmt;
}

void StatementCache::Evict() {
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.stmt && (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
  }
  if (oldest == entries_.end()) return;  // every text is in use
  sqlite3_finalize(oldest->second.stmt);
  entries_.erase(oldest);
}
}  // namespace resdb
