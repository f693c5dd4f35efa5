#pragma once
// Counts, through SQLite's trace hook, the statements that run and the rows they give, on one connection or
// on every connection the process opens while the counter lives: what a piece of code reads from a store,
// by table.
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace test_support {

class StatementRows {
 public:
  // Counts on the connection.
  explicit StatementRows(sqlite3* db) : db_(db) { Watch(db_, this); }
  // Counts on every connection opened from now on, until the counter dies (one such counter at a time).
  StatementRows() {
    {
      std::lock_guard lock(Mutex());
      Everywhere() = this;
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementRows::OnOpen));
  }
  ~StatementRows() {
    if (db_) {
      sqlite3_trace_v2(db_, 0, nullptr, nullptr);
      return;
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StatementRows::OnOpen));
    std::lock_guard lock(Mutex());
    Everywhere() = nullptr;  // a connection still open counts nothing more
  }
  StatementRows(const StatementRows&) = delete;
  StatementRows& operator=(const StatementRows&) = delete;

  // The rows the statements that read the table gave (a statement reads the table its first "FROM" names:
  // a join's rows count for its first table), and how many such statements ran. Table names compare
  // without case.
  std::int64_t RowsOf(std::string_view table) const { return Sum(table, &Counts::rows); }
  std::int64_t StatementsOf(std::string_view table) const { return Sum(table, &Counts::runs); }
  // The statements that ran and the rows they gave, by the table each reads ("" for none).
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> ByTable() const {
    std::lock_guard lock(Mutex());
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> tables;
    for (const auto& [sql, counts] : counts_) {
      auto& table = tables[TableOf(sql)];
      table.first += counts.runs;
      table.second += counts.rows;
    }
    return tables;
  }
  // Every statement text that ran, with its runs and rows, for a failure's message.
  std::string Report() const {
    std::lock_guard lock(Mutex());
    std::string report;
    for (const auto& [sql, counts] : counts_) {
      report += std::to_string(counts.runs) + " runs, " + std::to_string(counts.rows) + " rows: " + sql + "\n";
    }
    return report;
  }
  // The table a statement reads, in upper case: the name after its first "FROM" followed by a name.
  static std::string TableOf(std::string_view sql) {
    for (std::size_t at = 0; at + 5 <= sql.size(); ++at) {
      if (!EqualsUpper(sql.substr(at, 5), "FROM ") || (at > 0 && IsNameChar(sql[at - 1]))) continue;
      std::size_t begin = at + 5;
      while (begin < sql.size() && sql[begin] == ' ') ++begin;
      std::string name;
      for (std::size_t i = begin; i < sql.size() && IsNameChar(sql[i]); ++i) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
      }
      if (!name.empty()) return name;
    }
    return {};
  }

 private:
  struct Counts {
    std::int64_t runs = 0;
    std::int64_t rows = 0;
  };

  static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
  static bool EqualsUpper(std::string_view text, std::string_view upper) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
    }
    return true;
  }
  // The counter of every connection (guarded by Mutex, as are the counts).
  static StatementRows*& Everywhere() {
    static StatementRows* counter = nullptr;
    return counter;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  // A connection of every connection's counter has no counter of its own: it finds the counter, if one
  // still lives, when a statement runs.
  static void Watch(sqlite3* db, StatementRows* counter) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &StatementRows::OnTrace, counter);
  }
  static int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    Watch(db, nullptr);
    return SQLITE_OK;
  }
  static int OnTrace(unsigned event, void* context, void* statement, void* text) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!sql || (event == SQLITE_TRACE_STMT && text && std::string_view(static_cast<const char*>(text)).starts_with("--"))) {
      return 0;  // a trigger's part of its statement
    }
    std::lock_guard lock(Mutex());
    auto* counter = context ? static_cast<StatementRows*>(context) : Everywhere();
    if (!counter) return 0;
    Counts& counts = counter->counts_[sql];
    if (event == SQLITE_TRACE_STMT) ++counts.runs;
    if (event == SQLITE_TRACE_ROW) ++counts.rows;
    return 0;
  }
  std::int64_t Sum(std::string_view table, std::int64_t Counts::*field) const {
    std::string wanted;
    for (const char c : table) wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::lock_guard lock(Mutex());
    std::int64_t sum = 0;
    for (const auto& [sql, counts] : counts_) {
      if (TableOf(sql) == wanted) sum += counts.*field;
    }
    return sum;
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, Counts> counts_;
};

}  // namespace test_support
