#pragma once
// The compiled statements of one connection, kept by their SQL text between uses so that a statement is
// compiled once per connection. A statement in use is out of the cache; when it ends it comes back reset
// (its values stay until the next user binds new ones). At most kCapacity texts are kept: the one used
// longest ago makes room.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace resdb {
struct StatementSlot {
  sqlite3_stmt* stmt = nullptr;  // kept and not in use
  std::vector<std::string> texts;  // the kept statement's bound texts, which it points into
  int users = 0;                 // holders between Take and Give; the slot stays while there are any
  std::uint64_t lastUse = 0;
};

class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 128;
  using Slot = StatementSlot;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // Finalizes the statements kept; those in use are finalized when they end.
  ~StatementCache();

  // The slot of the text, held for the caller until Give, and the statement kept in it (null when none
  // is kept: the caller compiles one). Null slot when the cache is full of texts in use.
  Slot* Take(std::string_view sql, sqlite3_stmt*& stmt, std::vector<std::string>& texts);
  // Hands the statement (null when none was compiled) and the texts it is bound to back to its slot; one
  // that the slot already holds a statement for is finalized.
  void Give(Slot* slot, sqlite3_stmt* stmt, std::vector<std::string>&& texts);
  // How many statements are between Take and Give.
  std::size_t InUse() const { return inUse_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Makes room for a new text by dropping the slot used longest ago that no one holds.
  void Evict();

  std::unordered_map<std::string, Slot, Hash, std::equal_to<>> slots_;  // elements never move
  std::uint64_t uses_ = 0;
  std::size_t inUse_ = 0;
};
}  // namespace resdb
