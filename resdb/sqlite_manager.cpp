/*
 * Drops a table by its quoted name on the store's own connection.
 */
#include "resdb/sqlite_manager.h"

#include "resdb/sql_text.h"

bool CSQLiteManager::DropTable(const char* name) {
  if (!name) return true;
  return db_.ExecDML("drop table " + resdb::QuoteIdentifier(name)) == 0;
}
