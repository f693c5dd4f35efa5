#pragma once
// The compiled statements of one connection, kept by their SQL text between uses so that a statement is
// compiled once per connection. A statement in use is out of the cache; when it ends it comes back reset
// and without values. At most kCapacity texts are kept: the one used longest ago makes room.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace resdb {
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 128;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // Finalizes the statements kept; those in use are finalized when they end.
  ~StatementCache();

  // The kept statement compiled from exactly this text, now in use; null when none is kept.
  sqlite3_stmt* Take(std::string_view sql);
  // Takes back a statement that was compiled from its own text (sqlite3_sql), reset and cleared; one
  // whose text already has a statement kept is finalized.
  void Give(sqlite3_stmt* stmt);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Entry {
    sqlite3_stmt* stmt = nullptr;  // null while in use
    std::uint64_t lastUse = 0;
  };
  // Makes room for a new text by finalizing the kept statement used longest ago.
  void Evict();

  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
  std::uint64_t uses_ = 0;
};
}  // namespace resdb
