#pragma once
// Requests to open windows and the per-window results of window operations.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/result_item.h"
#include "core/result_pair.h"
#include "core/window_records.h"

// What a caller asks for when it opens one window.
struct CREATE_WND_PARAM {
  std::int32_t index = 0;  // the caller's number, echoed in the result
  std::int32_t type = 0;   // window-type code
  WND_RECT wndrect;
  std::int32_t style = wndstyle::kNone;
  std::string groupid;
  SPATH_ROAD_LIST spathroad;  // usually only the src end of each road is filled
  std::int32_t WallDesktopmode = 0;
  bool enablemark = false;  // XML key "enable-mark": fixed-route flag of the route search

  virtual ~CREATE_WND_PARAM() = default;
  CREATE_WND_PARAM() = default;
  CREATE_WND_PARAM(const CREATE_WND_PARAM&) = default;
  CREATE_WND_PARAM& operator=(const CREATE_WND_PARAM&) = default;
  CREATE_WND_PARAM(CREATE_WND_PARAM&&) = default;
  CREATE_WND_PARAM& operator=(CREATE_WND_PARAM&&) = default;
};

// An end point the route search must reach, derived from a request's roads.
struct SPATH_ROUTE_TARGET {
  std::string oid;
  std::int32_t channel = -1;
  bool nochannel = false;
  std::int32_t type = 0;  // resource-type code

  friend bool operator==(const SPATH_ROUTE_TARGET&, const SPATH_ROUTE_TARGET&) = default;
};

// The engine's form of a request: the request plus what the engine works out on the way. Device names are
// held by value, so a request never points into a record that may go away. Copies carry every field.
struct INNER_CREATE_WND_PARAM : CREATE_WND_PARAM {
  std::int32_t zorder = 0;
  std::string paramfile;
  std::string modeid;
  std::int32_t handle = -1;  // -1: give the window a new id
  std::string reqtext;
  std::set<std::string> coveredDevices;              // the wall's devices under the rectangle
  std::map<std::string, std::int32_t> deviceChannels;  // device -> input channel, for inner routes
  std::vector<SPATH_ROUTE_TARGET> routeTargets;
  std::vector<RESULT_PAIR> failures;  // failed route searches in order; the last one is reported
  std::string extratext;
};

// The window requests for one wall.
struct WALL_WND_REQUEST {
  std::string oid;  // the wall's OID
  std::vector<INNER_CREATE_WND_PARAM> window;
};

inline constexpr RESULT_PAIR kNoWndStatus{kResultAllBits, kResultAllBits};

struct WND_OPRESULT {
  RESULT_PAIR status = kNoWndStatus;  // success is {0, 0x10001}
  std::int32_t handle = -1;

  virtual ~WND_OPRESULT() = default;
  WND_OPRESULT() = default;
  WND_OPRESULT(const WND_OPRESULT&) = default;
  WND_OPRESULT& operator=(const WND_OPRESULT&) = default;
  WND_OPRESULT(WND_OPRESULT&&) = default;
  WND_OPRESULT& operator=(WND_OPRESULT&&) = default;
};

struct WND_OPRESULT_INDEX : WND_OPRESULT {
  std::int32_t index = 0;  // the request's index
};

// One window's outcome with its per-device items and a copy of the window as requested or left.
struct WND_OPRESULT_WINDOW_STATUSTREE : WND_OPRESULT_INDEX {
  RESULT_LIST items;                         // XML key "statustree"
  std::shared_ptr<LORQ_BASE_WINDOW> window;  // empty when the result has no window
};

// Asks that an open window show other sources: the engine builds the new window from the open one (its
// rectangle, style, group and desktop mode) with these roads, and replaces it under the same id.
struct REPLACE_WND_PARAM {
  std::int32_t handle = -1;  // the open window's id
  std::int32_t type = 0;     // window-type code; 0 keeps the window's
  SPATH_ROAD_LIST spathroad;
  std::string reqtext;      // passed into the new window's request unchanged
  bool enablemark = false;  // likewise
  std::string extratext;    // likewise
};

// Asks that an open window move to another rectangle of its wall.
struct WND_MOVE_TARGET {
  std::int32_t handle = -1;
  WND_RECT wndrect;  // wall coordinates
  SPATH_ROAD_LIST spathroad;
};
