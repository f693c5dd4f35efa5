#include "resdb/statement_cache.h"

#include <sqlite3.h>

#include <utility>

namespace resdb {
StatementCache::~StatementCache() {
  for (auto& [sql, slot] : slots_) sqlite3_finalize(slot.stmt);  // null is a no-op
}

StatementCache::Slot* StatementCache::Take(std::string_view sql, sqlite3_stmt*& stmt,
                                           std::vector<std::string>& texts) {
  auto found = slots_.find(sql);
  if (found == slots_.end()) {
    if (slots_.size() >= kCapacity) Evict();
    if (slots_.size() >= kCapacity) {
      stmt = nullptr;
      return nullptr;
    }
    found = slots_.emplace(sql, Slot{}).first;
  }
  Slot& slot = found->second;
  slot.lastUse = ++uses_;
  ++slot.users;
  ++inUse_;
  stmt = std::exchange(slot.stmt, nullptr);
  if (stmt) texts = std::move(slot.texts);
  return &slot;
}

void StatementCache::Give(Slot* slot, sqlite3_stmt* stmt, std::vector<std::string>&& texts) {
  --slot->users;
  --inUse_;
  if (!stmt) return;
  // Errors of the statement's last run were reported by that run.
  sqlite3_reset(stmt);
  if (slot->stmt) {
    sqlite3_finalize(stmt);  // the text was in use twice at once: one statement is enough
    return;
  }
  slot->stmt = stmt;
  slot->texts = std::move(texts);  // moves the strings' storage, never the strings themselves
}

void StatementCache::Evict() {
  auto oldest = slots_.end();
  for (auto it = slots_.begin(); it != slots_.end(); ++it) {
    if (it->second.users == 0 && (oldest == slots_.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
  }
  if (oldest == slots_.end()) return;
  sqlite3_finalize(oldest->second.stmt);
  slots_.erase(oldest);
}
}  // namespace resdb
