#pragma once
// What the graph's connect and disconnect callbacks record a window operation's switching into: eight slots
// in a fixed order, addressed by position.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "wall/device_controller_mgr.h"

// Ports of decollators and processors, by device name.
using DEVICE_PORT_MAP = std::map<std::string, std::set<std::uint16_t>>;

struct SPATH_OWNER_VIEW {
  enum Slot : int {
    kMatrixSlot = 0,      // matrix and decollator pairs (switched through the device controllers)
    kProcessorSlot = 1,   // processor channels and audio outputs, by the node's name part
    kInnerSlot = 3,       // display-unit inner switching
    kLoopSlot = 4,        // display-unit loop switching
    kWndChannelSlot = 5,  // display-unit window channels
    kPortSlot = 7,        // the shared port map, made by the callbacks on first use
  };
  static constexpr int kSlots = 8;

  // Slots 0 to 6; 2 and 6 stay empty.
  std::array<DEVICE_SWITCH_MAP*, 7> maps{};
  std::shared_ptr<DEVICE_PORT_MAP>* ports = nullptr;

  // The switch map of a slot; null for the empty slots, the port slot and positions outside the view.
  DEVICE_SWITCH_MAP* Map(int slot) const {
    return slot >= 0 && slot < static_cast<int>(maps.size()) ? maps[static_cast<std::size_t>(slot)] : nullptr;
  }
};
