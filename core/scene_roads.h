#pragma once
// Reducing a window's roads to what a scene keeps of them.
#include <cstdint>

#include "core/window_records.h"

// Fills summary with one road per distinct source (or, for roads without a source, per distinct first
// hop); for window kinds other than unit and processor windows each kept road also keeps its destination.
// destinationCount becomes the number of distinct destination names (the destination OID after its
// kind prefix and "|"); loopCount the largest number, over the roads, of unit interfaces passed that
// belong to another unit than the road's destination. summary may be the same list as roads.
void SummariseSceneRoads(std::int32_t& destinationCount, const SPATH_ROAD_LIST& roads, std::int32_t windowKind,
                         SPATH_ROAD_LIST& summary, std::int32_t& loopCount);
