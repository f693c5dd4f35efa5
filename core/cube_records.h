#pragma once
// The records that carry a window, a signal or a query from the window engine through the display-unit
// library binding into the display-unit library and its protocol objects, and the answers back. Plain data:
// construction, copying and destruction only. Text is UTF-8.
#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/number_set.h"

// A display unit's place in its wall; the key of every per-unit map and set, ordered by row, then column.
struct CUBE_POSITION {
  std::uint8_t row = 0;
  std::uint8_t column = 0;

  friend auto operator<=>(const CUBE_POSITION&, const CUBE_POSITION&) = default;
};

using CUBE_POSITION_SET = std::set<CUBE_POSITION>;
using CUBE_POSITION_LIST = std::vector<CUBE_POSITION>;

// From a unit's or a wall's grid point: row = y, column = x, each cut to 8 bits.
constexpr CUBE_POSITION CubePositionFromGridPoint(const GRID_POINT& point) {
  return {static_cast<std::uint8_t>(point.y), static_cast<std::uint8_t>(point.x)};
}
// From the packed unit value of a route's unit port: row in bits 24-31, column in bits 16-23 (bits 0-7 hold
// the unit's input number).
constexpr CUBE_POSITION CubePositionFromUnitValue(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16)};
}

// The input of one unit that a window's signal arrives on, and a 0/1 flag the window engine computes per
// unit (the library reads its low byte only).
struct CUBE_UNIT_INPUT {
  std::int32_t input = 0;
  std::int32_t flag = 0;

  friend bool operator==(const CUBE_UNIT_INPUT&, const CUBE_UNIT_INPUT&) = default;
};
using CUBE_UNIT_INPUT_MAP = std::map<CUBE_POSITION, CUBE_UNIT_INPUT>;

// Window style bits (values, not bit indexes).
namespace cube_style {
inline constexpr std::int32_t kShown = 1;
inline constexpr std::int32_t kActive = 32;  // 0x20
inline constexpr std::int32_t kLocked = 64;
inline constexpr std::int32_t kOnTop = 128;
inline constexpr std::int32_t kNone = static_cast<std::int32_t>(0x80000000u);  // no style given
}  // namespace cube_style

// The window on the wall's units, as the window engine keeps it.
struct CUBE_BASE_WND_PARAM {
  std::int32_t windowId = 0;  // device window id; the caller always sets it, the library may replace it
  WND_RECT rect;              // wall coordinates; the library writes back the rectangle it applied
  CUBE_UNIT_INPUT_MAP unitInputs;  // one entry per unit the window covers
  std::int32_t resolution = 0;     // signal-resolution class of the source (10 in offline-debug mode)

  virtual ~CUBE_BASE_WND_PARAM() = default;
  CUBE_BASE_WND_PARAM() = default;
  CUBE_BASE_WND_PARAM(const CUBE_BASE_WND_PARAM&) = default;
  CUBE_BASE_WND_PARAM& operator=(const CUBE_BASE_WND_PARAM&) = default;
};

struct CUBE_OPEN_WND_PARAM : CUBE_BASE_WND_PARAM {
  std::int32_t style = cube_style::kNone;
};

struct CUBE_MOVE_WND_PARAM : CUBE_BASE_WND_PARAM {
  CUBE_POSITION_LIST routeUnits;  // the units the window's routes reach
};

// Passed by value with a unit's signal.
struct CUBE_SETSIGNAL_PARAM {
  std::int32_t resolution = 0;
  bool firstFlag = false;   // two per-unit conditions the library does not interpret
  bool secondFlag = false;
  std::int32_t windowId = 0;  // device window id
};

// What one unit input needs; callers read it after the call whatever the result.
struct SIGNAL_RESOLUTION_INFO {
  std::int32_t resolution = 0;  // 0, 10, 11 or 12
  std::uint8_t linkCount = 1;   // links the signal needs
};

// A unit's versions, from the unit resource's engine, mcu, fpga and flash texts in that order.
struct CUBE_VERSION_INFO {
  std::string boardTypeMain;           // "BoardType_Main"
  std::string softwareVersionMainMcu;  // "softwareVersion_MainMCU"
  std::string softwareVersionProcMcu;  // "softwareVersion_procMcu"
  std::string boardTypeProc;           // "BoardType_Proc"

  friend bool operator==(const CUBE_VERSION_INFO&, const CUBE_VERSION_INFO&) = default;
};

// One unit as a wall is registered with the library.
struct CUBE_ENTRY {
  std::string name;
  std::uint8_t row = 0;  // zero-based
  std::uint8_t column = 0;
  std::string model;
  std::string controlUrl;
  CUBE_VERSION_INFO version;

  friend bool operator==(const CUBE_ENTRY&, const CUBE_ENTRY&) = default;
};

// One row of the library's model table.
struct CUBE_MODEL_INFO {
  std::string model;  // equal to the row's key
  std::string type;   // "LCD" marks an LCD unit, "XUB" the XUB line
  std::string link;   // link kind of the unit
  std::string flag;   // a flag held as text
  std::uint16_t width = 0;  // native size in pixels
  std::uint16_t height = 0;
  std::int32_t firstNumber = 0;  // model constants, copied to the host
  std::int32_t secondNumber = 0;
  std::int32_t protocolValue = 0;  // passed by the LCD protocol into one of its packets
  std::string note;

  friend bool operator==(const CUBE_MODEL_INFO&, const CUBE_MODEL_INFO&) = default;
};

// One information key asked of units; the answers are filed by the unit's cell key.
struct CUBE_INFO_REQUEST {
  std::map<std::string, std::string> answers;
  std::string key;
};

// The channel and port description of one unit.
struct CUBE_PORT_ENTRY {
  NumberSet channels;
  NumberSet signalTypes;
};
struct CUBE_CHANNEL_ENTRY {
  NumberSet signalTypes;
  std::string name;
};
struct CUBE_CHANNEL_PROPERTY_INFO {
  CUBE_VERSION_INFO version;
  std::map<std::int32_t, CUBE_PORT_ENTRY> firstPorts;
  std::map<std::int32_t, CUBE_PORT_ENTRY> secondPorts;
  std::map<std::int32_t, CUBE_PORT_ENTRY> thirdPorts;
  std::map<std::int32_t, CUBE_CHANNEL_ENTRY> channels;  // input channel number to its signal types and name
};

// Ordered (key, value) texts: channel parameters and their values, unit options.
using CUBE_TEXT_PAIR_LIST = std::vector<std::pair<std::string, std::string>>;
// Loop configuration value per unit.
using CUBE_LOOP_CONFIG = std::map<CUBE_POSITION, std::uint8_t>;
