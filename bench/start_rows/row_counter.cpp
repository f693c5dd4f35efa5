// Preloaded into zemb by bench/start_rows.sh: counts, through SQLite's trace hook on every connection the
// process opens, the statements that run and the rows they give, as the start's tests count them, and writes
// them when the process ends to the file ZEMB_ROW_COUNTS names: "table statements rows" for each table read
// ("(none)" for statements that read none), a line "--", then each statement with its runs and rows.
#include <cstdlib>
#include <fstream>

#include "statement_rows.h"

namespace {

// Made before the hook that writes it is registered, and never destroyed: it outlives the end's clean-up.
test_support::StatementRows* counter = nullptr;

void Write() {
  const char* file = std::getenv("ZEMB_ROW_COUNTS");
  if (!file || !counter) return;
  std::ofstream out(file);
  for (const auto& [table, counts] : counter->ByTable()) {
    out << (table.empty() ? "(none)" : table) << ' ' << counts.first << ' ' << counts.second << '\n';
  }
  out << "--\n" << counter->Report();
}

[[gnu::constructor]] void Install() {
  counter = new test_support::StatementRows();
  std::atexit(&Write);
}

}  // namespace
