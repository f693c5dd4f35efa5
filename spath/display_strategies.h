#pragma once
// How a processor's output boards appear on the graph: one display node per planned strategy, named and
// numbered from a display entry. A first-level strategy is fed by the processor itself, a second-level
// one by its first-level node.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/device_records.h"

// A display node's outputs, where windows end: output i (from 1) is this plus i. Multi-devices and
// previews cabled to a display enter there.
inline constexpr std::uint32_t kDisplayOutputBase = 0xF0EE00F0u;

struct RPO_DISPLAY_RESOURCE {
  using PortMaker = std::optional<std::uint32_t> (*)(const PRO_DISPLAY_ITEM& entry, std::int32_t c);

  std::int32_t count = 0;   // the node's inputs (before the processor's maximum applies)
  bool hasOutputs = false;  // windows end on the node's own outputs
  std::string name;         // the node's name
  PRO_DISPLAY_ITEM entry;
  PortMaker port = nullptr;                  // the port of channel byte c between the node and what feeds it
  std::vector<RPO_DISPLAY_RESOURCE> second;  // the second-level strategies this node feeds

  std::optional<std::uint32_t> MakePort(std::int32_t c) const { return port(entry, c); }
};
using RPO_DISPLAY_PLAN = std::vector<RPO_DISPLAY_RESOURCE>;

// One output channel of a board: <ip>:<slot>-<channel>|<oid>, has outputs.
RPO_DISPLAY_RESOURCE ChannelStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid, std::int32_t count);
// One board address: <ip>|<oid>, numbered by slot, no outputs.
RPO_DISPLAY_RESOURCE BarStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid, std::int32_t count);
// One half of a board address (channels 1-2 or the others): <ip>_1_2|<oid> or <ip>_3_4|<oid>, count 4.
RPO_DISPLAY_RESOURCE HalfStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid);
// One unit of the wall: <y>-<x>|<oid>, numbered by grid position, count 4, has outputs.
RPO_DISPLAY_RESOURCE GridStrategy(const PRO_DISPLAY_ITEM& entry, const std::string& oid);

// Adds the strategy unless one of its name is planned already (two entries for one output give one node);
// answers the planned one.
RPO_DISPLAY_RESOURCE& AddStrategy(std::vector<RPO_DISPLAY_RESOURCE>& plan, RPO_DISPLAY_RESOURCE strategy);
