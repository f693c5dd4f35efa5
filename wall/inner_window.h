#pragma once
// The engine's live object of an open window, kept in the wall's window list.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/window_records.h"
#include "wall/wnd_id_pool.h"

struct INNER_LORQ_WINDOW : LORQ_WINDOW {
  bool routesInUse = true;  // the roads are occupied in the signal-path graph
  bool procWindow = true;   // multi-device and preview walls: also shown as a processor window
  bool enablemark = false;  // the request's fixed-route flag
  std::int32_t devhandle = -1;  // the id under which the processor or the display-unit library knows it
  // Shared between the windows that use one preview stream.
  std::shared_ptr<std::int32_t> shareCount = std::make_shared<std::int32_t>(0);
  // The routes of split distributor outputs, each a road holding its destination (when it has one) and
  // the hops that output covers; occupied and released as roads.
  SPATH_ROAD_LIST displayRoutes;
  // Per-display names a move showed the window under (processors know it by them besides the processors
  // on its roads, ProcessorWndNames); closing closes them too.
  std::set<std::string> movedDisplays;
  mutable std::mutex lock;          // guards devices only
  std::set<std::string> devices;    // display devices the window spans, kept by processor events

  INNER_LORQ_WINDOW() = default;
  INNER_LORQ_WINDOW(const INNER_LORQ_WINDOW&) = delete;
  INNER_LORQ_WINDOW& operator=(const INNER_LORQ_WINDOW&) = delete;

  // Identifiers are given through these, so that the pools know the window holds them (an empty one
  // leaves -1).
  void SetHandle(WND_ID id);
  void SetDevHandle(WND_ID id);
  const WND_ID& HandleId() const { return handleId_; }
  const WND_ID& DevHandleId() const { return devhandleId_; }

  // Each inserts into devices at the first road that matches and stops there (window lock held).
  // A road whose destination is a processor or processor display whose OID contains name (any case).
  void AddDeviceOnProcessorRoute(std::string_view name);
  // A road whose destination, or else one of whose hops, is a processor or an audio node named name
  // (any case), on the given channel (bits 8..15 of the destination's channel or the hop's inport;
  // channel 10 takes any); inserts deviceName.
  void AddDeviceOnAudioRoute(std::string_view name, std::int32_t channel, const std::string& deviceName);
  // As the audio operation without the channel test, a processor display counting as a destination too.
  void AddDeviceOnRoute(const std::string& name);

 private:
  WND_ID handleId_;
  WND_ID devhandleId_;
};

// Whether the node of that OID has the name (any case): the whole OID, or its part after the first "|" (a
// node name is a kind prefix, "|" and the device's name).
bool NodeIsNamed(std::string_view oid, std::string_view name);
// Whether a road of the window ends at, or passes, a node that has the name.
bool WndRoadsNameDevice(const INNER_LORQ_WINDOW& window, std::string_view name);

// A locked window is not closed, moved or replaced; an unknown style (0x80000000) holds no lock.
inline bool IsWndLocked(const INNER_LORQ_WINDOW& window) { return (window.style & wndstyle::kLocked) != 0; }
