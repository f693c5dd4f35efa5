#pragma once
// The units, processors and processor boards of many walls with one statement per child table, for a
// listing of walls: the rows each wall gets, and their order, are those its own statements
// (CWallResourceTable::ReadWallUnits, ReadWallProcessors, ReadProcessorBoards) read. When the walls are a
// good part of those stored, the child tables are read whole in stored order instead of through their
// OID index, which would sort the rows again.
#include <span>

#include "core/wall_records.h"
#include "resdb/key_set.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
// What the caller has read of the store already: that the walls are every stored wall (the child tables are
// then read whole without asking how many walls there are), and the OIDs of every stored unit.
struct KnownWallRows {
  bool everyWall = false;
  const KeySet* unitOids = nullptr;
};
// Appends to each wall's lsp and pro; walls names the records of at most kWallsPerStatement walls, unless
// they are every stored wall.
void ReadWallChildRows(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls, const KnownWallRows& known = {});
inline constexpr std::size_t kWallsPerStatement = 500;
}  // namespace resdb
