#pragma once
// The units, processors and processor boards of many walls with one statement per child table, for a
// listing of walls: the rows each wall gets, and their order, are those its own statements
// (CWallResourceTable::ReadWallUnits, ReadWallProcessors, ReadProcessorBoards) read. When the walls are a
// good part of those stored, the child tables are read whole in stored order instead of through their
// OID index, which would sort the rows again.
#include <span>

#include "core/wall_records.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
// Appends to each wall's lsp and pro; walls names the records of at most kWallsPerStatement walls.
void ReadWallChildRows(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls);
inline constexpr std::size_t kWallsPerStatement = 500;
}  // namespace resdb
