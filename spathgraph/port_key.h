#pragma once
// Keys of device ports in route requests and searches. A key owns its device name, so that it never
// refers into a record or node that may go away while a request is searched.
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/result_pair.h"
#include "core/window_records.h"

class CSPathVistor;
struct SPATH_INNER_SINK_KEY;
struct SPATH_PORT_KEY;
using SPATH_PORT_KEY_SET = std::set<SPATH_PORT_KEY>;  // the display-side ports a window covers
using SPATH_INNER_SINK_SET = std::set<SPATH_INNER_SINK_KEY>;  // a window's inner sinks

struct SPATH_PORT_KEY {
  std::string name;
  std::uint32_t port = 0;
  // Source keys only. 0: the route starts at the named device itself; 1: at its output port.
  std::uint8_t direction = 0;

  friend bool operator<(const SPATH_PORT_KEY& a, const SPATH_PORT_KEY& b) {
    return std::tie(a.name, a.port, a.direction) < std::tie(b.name, b.port, b.direction);
  }
  friend bool operator==(const SPATH_PORT_KEY&, const SPATH_PORT_KEY&) = default;

  // One search pass from this key as the source, with exclusion sets and marks of use of its own (the
  // marks go when the pass ends). {0x1002, 0x80001} for a direction-1 key whose device is not in the
  // graph, or a direction byte other than 0 and 1.
  RESULT_PAIR SearchRoutes(CSPathVistor& vistor, const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes) const;
  RESULT_PAIR SearchInnerRoutes(CSPathVistor& vistor, const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes) const;
};

// One source of a route request.
struct SPATH_SOURCE_KEY {
  SPATH_PORT_KEY key;
  std::int32_t type = 0;  // the source device's resource type

  friend bool operator==(const SPATH_SOURCE_KEY&, const SPATH_SOURCE_KEY&) = default;
};

using SPATH_SOURCE_KEY_LIST = std::vector<SPATH_SOURCE_KEY>;  // a route request

// A sink of a window's inner routes: a device and the input at which its search must start.
struct SPATH_INNER_SINK_KEY {
  std::string name;
  std::int32_t port = 0;

  friend bool operator<(const SPATH_INNER_SINK_KEY& a, const SPATH_INNER_SINK_KEY& b) {
    return std::tie(a.name, a.port) < std::tie(b.name, b.port);
  }
  friend bool operator==(const SPATH_INNER_SINK_KEY&, const SPATH_INNER_SINK_KEY&) = default;
};
