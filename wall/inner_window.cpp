/*
 * Keeps a window's identifiers and the set of display devices it spans, and matches device names
 * against the nodes on its roads. The three AddDevice methods walk the roads in order and stop at
 * the first match, so one call inserts at most one name. They take the window's own mutex
 * themselves; it is not recursive, so a caller must not hold it already. It guards devices only:
 * the roads must not change during the walk.
 */
#include "wall/inner_window.h"

#include "core/string_utils.h"
#include "core/type_codes.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kAudioNodeMark = "Audio|";  // case-sensitive, as the graph names audio nodes

bool IsAudioNode(std::string_view oid) { return oid.find(kAudioNodeMark) != std::string_view::npos; }

bool NamePartIs(std::string_view oid, std::string_view name) {
  return platform::EqualsNoCase(SkipBarPrefix(oid), name);
}

// For example, 0x0302 is on channel 3, since 0x0302 >> 8 is 3; the mask cuts off what lies above
// bit 15.
bool OnChannel(std::int32_t channel, std::int32_t value) {
  return channel == 10 || channel == static_cast<std::int32_t>((static_cast<std::uint32_t>(value) >> 8) & 0xFF);
}

}  // namespace

bool NodeIsNamed(std::string_view oid, std::string_view name) {
  return platform::EqualsNoCase(oid, name) || NamePartIs(oid, name);
}

bool WndRoadsNameDevice(const INNER_LORQ_WINDOW& window, std::string_view name) {
  for (const SPATH_ROAD& road : window.spathroad) {
    if (NodeIsNamed(road.dest.oid, name)) return true;
    for (const SPATH_ROUTING& hop : road.routing) {
      if (NodeIsNamed(hop.oid, name)) return true;
    }
  }
  return false;
}

void INNER_LORQ_WINDOW::SetHandle(WND_ID id) {
  // The value is read before the id is moved into the member below.
  handle = id.Empty() ? -1 : static_cast<std::int32_t>(id.Value());
  handleId_ = std::move(id);
}

void INNER_LORQ_WINDOW::SetDevHandle(WND_ID id) {
  devhandle = id.Empty() ? -1 : static_cast<std::int32_t>(id.Value());
  devhandleId_ = std::move(id);
}

void INNER_LORQ_WINDOW::AddDeviceOnProcessorRoute(std::string_view name) {
  std::lock_guard guard(lock);
  for (const SPATH_ROAD& road : spathroad) {
    const bool processorEnd = road.dest.type == restype::kBhProcDisplay || road.dest.type == restype::kProcessor;
    // A substring test, unlike the exact name match of the two methods below: the name "P1" is
    // also found in an OID that ends in "P12".
    if (processorEnd && platform::FindNoCase(road.dest.oid, name) != std::string::npos) {
      devices.insert(std::string(name));
      return;
    }
  }
}

void INNER_LORQ_WINDOW::AddDeviceOnAudioRoute(std::string_view name, std::int32_t channel, const std::string& deviceName) {
  std::lock_guard guard(lock);
  for (const SPATH_ROAD& road : spathroad) {
    const bool audioEnd = road.dest.type == restype::kProcessor || IsAudioNode(road.dest.oid);
    if (audioEnd && NamePartIs(road.dest.oid, name) && OnChannel(channel, road.dest.channel)) {
      devices.insert(deviceName);
      return;
    }
    // Hops are tried only when the road's destination did not match, and their channel comes from
    // inport.
    for (const SPATH_ROUTING& hop : road.routing) {
      const bool audioHop = hop.type == restype::kProcessor || IsAudioNode(hop.oid);
      if (audioHop && NamePartIs(hop.oid, name) && OnChannel(channel, hop.inport)) {
        devices.insert(deviceName);
        return;
      }
    }
  }
}

void INNER_LORQ_WINDOW::AddDeviceOnRoute(const std::string& name) {
  std::lock_guard guard(lock);
  for (const SPATH_ROAD& road : spathroad) {
    const bool deviceEnd = road.dest.type == restype::kBhProcDisplay || road.dest.type == restype::kProcessor ||
                           IsAudioNode(road.dest.oid);
    if (deviceEnd && NamePartIs(road.dest.oid, name)) {
      devices.insert(name);
      return;
    }
    for (const SPATH_ROUTING& hop : road.routing) {
      if ((hop.type == restype::kProcessor || IsAudioNode(hop.oid)) && NamePartIs(hop.oid, name)) {
        devices.insert(name);
        return;
      }
    }
  }
}
