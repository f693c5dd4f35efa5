#pragma once
// Small records nested in resource records: wall units and processors, processor display outputs, plan
// steps, layout positions, decollator outputs and the scene parts of further walls.
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/window_records.h"

// A processor display output.
struct PRO_DISPLAY_ITEM {
  std::string ip;
  GRID_POINT cube;  // the unit this output feeds
  std::int32_t slot = 0;
  std::int32_t channel = 0;

  friend bool operator==(const PRO_DISPLAY_ITEM&, const PRO_DISPLAY_ITEM&) = default;
};

// A display unit on a wall.
struct WALL_LSP_ITEM {
  std::string oid;
  GRID_POINT index;

  friend bool operator==(const WALL_LSP_ITEM&, const WALL_LSP_ITEM&) = default;
};

// A processor block on a wall.
struct WALL_PRO_ITEM {
  std::string oid;
  GRID_POINT beginindex;
  GRID_POINT endindex;
  std::vector<PRO_DISPLAY_ITEM> display;

  friend bool operator==(const WALL_PRO_ITEM&, const WALL_PRO_ITEM&) = default;
};

// One step of a scheme. The target is the scene OID for ApplyMode and the wall OID for PowerOn/PowerOff.
struct PLAN_STEP {
  std::int32_t action = 0;  // plan-action code
  std::int32_t milliseconds = 0;  // for Delay
  std::string target;

  friend bool operator==(const PLAN_STEP&, const PLAN_STEP&) = default;
};

// A multi-device placed on a layout.
struct MDEVICE_POS_ITEM {
  std::string oid;
  GRID_POINT beginindex;
  GRID_POINT endindex;

  friend bool operator==(const MDEVICE_POS_ITEM&, const MDEVICE_POS_ITEM&) = default;
};

// A window of a decollator output, fed by one decollator input.
struct DECOLLATOR_WINDOW {
  std::int32_t inport = 0;
  WND_RECT wndrect;

  friend bool operator==(const DECOLLATOR_WINDOW&, const DECOLLATOR_WINDOW&) = default;
};

struct DECOLLATOR_ITEM {
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::int32_t outport = 0;
  std::vector<DECOLLATOR_WINDOW> window;

  friend bool operator==(const DECOLLATOR_ITEM&, const DECOLLATOR_ITEM&) = default;
};

// The window set a scene holds for one further wall (XML key "slave-mode").
struct MODE_SUBWALL_ITEM : MODE_WND_DATA {
  std::string wallid;
};
