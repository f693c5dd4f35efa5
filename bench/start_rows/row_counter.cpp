// Preloaded into zemb by bench/start_rows.sh: counts, through SQLite's trace hook on every connection the
// process opens, the statements that run and the rows they give, and writes them by table when the process
// ends (to the file ZEMB_ROW_COUNTS names): "table statements rows", then each statement text. A statement
// reads the table its first "FROM" names, as the start's tests count it.
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

struct Counts {
  std::int64_t runs = 0;
  std::int64_t rows = 0;
};

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, Counts>& Statements() {
  static auto* statements = new std::map<std::string, Counts>;  // outlives every static destructor
  return *statements;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string TableOf(std::string_view sql) {
  for (std::size_t at = 0; at + 5 <= sql.size(); ++at) {
    std::string word;
    for (std::size_t i = 0; i < 5; ++i) word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[at + i])));
    if (word != "FROM " || (at > 0 && IsNameChar(sql[at - 1]))) continue;
    std::size_t begin = at + 5;
    while (begin < sql.size() && sql[begin] == ' ') ++begin;
    std::string name;
    for (std::size_t i = begin; i < sql.size() && IsNameChar(sql[i]); ++i) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    }
    if (!name.empty()) return name;
  }
  return "(none)";
}

int OnTrace(unsigned event, void*, void* statement, void* text) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  if (!sql || (event == SQLITE_TRACE_STMT && text && std::string_view(static_cast<const char*>(text)).starts_with("--"))) {
    return 0;  // a trigger's part of its statement
  }
  std::lock_guard lock(Mutex());
  Counts& counts = Statements()[sql];
  if (event == SQLITE_TRACE_STMT) ++counts.runs;
  if (event == SQLITE_TRACE_ROW) ++counts.rows;
  return 0;
}

int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &OnTrace, nullptr);
  return SQLITE_OK;
}

void Write() {
  const char* file = std::getenv("ZEMB_ROW_COUNTS");
  if (!file) return;
  std::lock_guard lock(Mutex());
  std::map<std::string, Counts> tables;
  for (const auto& [sql, counts] : Statements()) {
    Counts& table = tables[TableOf(sql)];
    table.runs += counts.runs;
    table.rows += counts.rows;
  }
  std::ofstream out(file);
  for (const auto& [table, counts] : tables) out << table << ' ' << counts.runs << ' ' << counts.rows << '\n';
  out << "--\n";
  for (const auto& [sql, counts] : Statements()) out << counts.runs << " runs, " << counts.rows << " rows: " << sql << '\n';
}

[[gnu::constructor]] void Install() {
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(&OnOpen));
  std::atexit(&Write);
}

}  // namespace
