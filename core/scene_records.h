#pragma once
// Scenes (saved window layouts) and schemes (plans of scene and power steps).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/resource_items.h"
#include "core/window_records.h"

struct BASE_MODE_RESOURCE : LORQ_RESOURCE {
  std::string wallid;  // OID of the wall the scene belongs to
  bool desktopmode = false;
  std::int32_t closeDesktopType = 0;
};

// A full scene: its window data for its own wall, then the window data of further walls.
struct MODE_RESOURCE : BASE_MODE_RESOURCE, MODE_WND_DATA {
  std::vector<MODE_SUBWALL_ITEM> slavemode;  // XML key "slave-mode"
  std::map<std::string, TEXT_MAP> extra;
};

struct BASE_PLAN_RESOURCE : LORQ_RESOURCE {
  bool manual = false;  // runs only when started by hand
  bool repeat = false;  // the step sequence repeats
};

struct PLAN_RESOURCE : BASE_PLAN_RESOURCE {
  std::set<std::int32_t> week;  // weekday codes, 0 = Sunday
  std::string schedule;
  std::vector<PLAN_STEP> sequence;
  std::string wallid;  // OID of the wall the scheme drives
};
