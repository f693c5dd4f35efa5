/*
 * Each builder pairs a node name with the port function that numbers the links of that node, so
 * name and numbering stay matched in one record.
 */
#include "spath/display_strategies.h"

#include "spath/node_naming.h"

RPO_DISPLAY_RESOURCE ChannelStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid, std::int32_t count) {
  return {count, true, MakeChannelNodeName(entry, oid), entry, SlotChannelPort, {}};
}

RPO_DISPLAY_RESOURCE BarStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid, std::int32_t count) {
  return {count, false, MakeBarNodeName(entry, oid), entry, SlotPort, {}};
}

RPO_DISPLAY_RESOURCE HalfStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid) {
  return {4, false, MakeHalfNodeName(entry, oid), entry, SlotChannelPort, {}};
}

RPO_DISPLAY_RESOURCE GridStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid) {
  return {4, true, MakeIndexedNodeName(entry, oid), entry, GridPort, {}};
}

RPO_DISPLAY_RESOURCE& AddStrategy(std::vector<RPO_DISPLAY_RESOURCE>& plan, RPO_DISPLAY_RESOURCE strategy) {
  // The first strategy of a name wins and the newcomer is dropped whole, even with another count.
  // The reference points into the vector, so a later addition may invalidate it.
  for (RPO_DISPLAY_RESOURCE& planned : plan) {
    if (planned.name == strategy.name) return planned;
  }
  return plan.emplace_back(std::move(strategy));
}
