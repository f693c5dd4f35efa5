#pragma once
// The records a wall's layout looks up (its units and processors), read with one query per type instead
// of one read per record: a wall of 40 units costs one statement, not a hundred and twenty, and the walls
// of one notification share their statements; during the start, the records it has listed for every
// component serve instead (CLORQResourceMgr::ReplayedResource). Units come without their port lists, which
// no wall engine uses.
#include <span>

#include "wall/wall_layout.h"

struct WALL_RESOURCE;
class CLORQResourceMgr;

// A look-up that serves the wall's units and processors from records read at once; an OID the query did
// not find (or of another type) is looked up alone, as without it. OIDs match without case, as the store
// matches them. The look-up keeps resources by reference: use it while the manager lives, and from one
// thread at a time (it remembers how far the walls' look-ups in request order have come).
RecordLookup ReadWallRecordsAtOnce(const WALL_RESOURCE& wall, CLORQResourceMgr& resources);
// The same for the units and processors of several walls, read together.
RecordLookup ReadWallRecordsAtOnce(std::span<const WALL_RESOURCE* const> walls, CLORQResourceMgr& resources);
