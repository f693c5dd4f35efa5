/*
 * Reduces a window's roads to a list without repeated starts and measures them on the way. One
 * pass tests each road's start, its source or else its first hop, against an ordered set whose
 * comparator decides what is a repeat. Destination names and foreign unit interfaces are taken
 * from every road, including those the list drops.
 */
#include "core/scene_roads.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/string_utils.h"
#include "core/type_codes.h"
#include "platform/text.h"

namespace {

// Ports compare as unsigned numbers; a processor's outputs from 0xF0000000 up compare as the largest.
std::uint32_t OutportKey(const SPATH_ROUTING& hop) {
  auto port = static_cast<std::uint32_t>(hop.outport);
  // A processor's outputs -1 and -2, unsigned 0xFFFFFFFF and 0xFFFFFFFE, get one key, so hops that
  // differ only there are repeats.
  return hop.type == restype::kProcessor && port >= 0xF0000000u ? 0xFFFFFFFFu : port;
}

struct HopLess {
  bool operator()(const SPATH_ROUTING& a, const SPATH_ROUTING& b) const {
    return std::forward_as_tuple(a.oid, static_cast<std::uint32_t>(a.inport), OutportKey(a)) <
           std::forward_as_tuple(b.oid, static_cast<std::uint32_t>(b.inport), OutportKey(b));
  }
};

struct EndLess {
  bool operator()(const SPATH_ROAD_END& a, const SPATH_ROAD_END& b) const {
    // The type takes no part: ends with equal OID and channel are one source.
    return std::forward_as_tuple(a.oid, a.channel) < std::forward_as_tuple(b.oid, b.channel);
  }
};

bool KeepsDestination(std::int32_t windowKind) {
  switch (windowKind) {
    case wndtype::kLsp:
    case wndtype::kDsp:
    case wndtype::kDnp:
    case wndtype::kDap:
    case wndtype::kDvp:
      return false;
    default:
      return true;
  }
}

// Unit interfaces the road passes that are not its destination's. Names are compared whole, so that
// unit "U1" does not count as unit "U10".
std::int32_t ForeignUnitInterfaces(const SPATH_ROAD& road, std::string_view destinationName) {
  // Without a name to compare with, every unit interface would count as foreign.
  if (destinationName.empty()) return 0;
  return static_cast<std::int32_t>(std::count_if(road.routing.begin(), road.routing.end(), [&](const SPATH_ROUTING& hop) {
    return hop.type == restype::kUnitInterface && !platform::EqualsNoCase(SkipBarPrefix(hop.oid), destinationName);
  }));
}

}  // namespace

void SummariseSceneRoads(std::int32_t& destinationCount, const SPATH_ROAD_LIST& roads, std::int32_t windowKind,
                         SPATH_ROAD_LIST& summary, std::int32_t& loopCount) {
  std::set<SPATH_ROAD_END, EndLess> seenSources;
  std::set<SPATH_ROUTING, HopLess> seenHops;
  std::set<std::string, std::less<>> destinationNames;
  SPATH_ROAD_LIST kept;
  std::int32_t loops = 0;
  const bool keepDestination = KeepsDestination(windowKind);

  for (const SPATH_ROAD& road : roads) {
    // Points into kept, so it is valid only until the next emplace_back and is set anew for each
    // road.
    SPATH_ROAD* added = nullptr;
    // A road with neither source nor hops is not kept but still counts below.
    if (road.src.type != 0) {
      if (seenSources.insert(road.src).second) {
        added = &kept.emplace_back();
        added->src = road.src;
      }
    } else if (!road.routing.empty() && seenHops.insert(road.routing.front()).second) {
      added = &kept.emplace_back();
      added->routing.push_back(road.routing.front());
    }
    if (added && keepDestination) added->dest = road.dest;

    std::string_view name = SkipBarPrefix(road.dest.oid);
    destinationNames.emplace(name);
    loops = std::max(loops, ForeignUnitInterfaces(road, name));
  }
  // Must follow the loop, since summary may be the list being read.
  summary = std::move(kept);
  destinationCount = static_cast<std::int32_t>(destinationNames.size());
  loopCount = loops;
}
