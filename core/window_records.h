#pragma once
// Windows on a wall and the signal-path roads that feed them, as saved in scenes, asked for in requests
// and copied into results. The wall engine's live window object builds on LORQ_WINDOW.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/shared_text.h"

// One end of a road: the signal source (src) or the unit, processor display or audio output (dest).
struct SPATH_ROAD_END {
  std::string oid;
  std::int32_t type = 0;           // resource-type code; 0 when the end is absent
  std::int32_t channel = -1;       // -1 = none
  std::int32_t channeloutput = 0;  // signal-type code
  SharedText model;

  friend bool operator==(const SPATH_ROAD_END&, const SPATH_ROAD_END&) = default;
};

// One device a road passes.
struct SPATH_ROUTING {
  std::string oid;
  std::int32_t type = 0;  // resource-type code
  std::int32_t inport = -1;
  std::int32_t inportoutput = 0;  // signal-type code of the input
  std::int32_t outport = -1;
  std::int32_t outportoutput = 0;  // signal-type code of the output
  SharedText model;

  friend bool operator==(const SPATH_ROUTING&, const SPATH_ROUTING&) = default;
};

struct SPATH_ROAD {
  SPATH_ROAD_END src;
  SPATH_ROAD_END dest;
  std::vector<SPATH_ROUTING> routing;  // in signal order

  friend bool operator==(const SPATH_ROAD&, const SPATH_ROAD&) = default;
};

using SPATH_ROAD_LIST = std::vector<SPATH_ROAD>;

// What a saved or requested window is.
struct LORQ_BASE_WINDOW {
  std::string paramfile;
  std::string groupid;
  std::int32_t type = 0;  // window-type code
  WND_RECT wndrect;
  SPATH_ROAD_LIST spathroad;
  std::int32_t WallDesktopmode = 0;  // 2 selects every class

  virtual ~LORQ_BASE_WINDOW() = default;
  LORQ_BASE_WINDOW() = default;
  LORQ_BASE_WINDOW(const LORQ_BASE_WINDOW&) = default;
  LORQ_BASE_WINDOW& operator=(const LORQ_BASE_WINDOW&) = default;
  LORQ_BASE_WINDOW(LORQ_BASE_WINDOW&&) = default;
  LORQ_BASE_WINDOW& operator=(LORQ_BASE_WINDOW&&) = default;
};

// Style bits of an open window.
namespace wndstyle {
inline constexpr std::int32_t kShown = 1;
inline constexpr std::int32_t kActive = 32;
inline constexpr std::int32_t kLocked = 64;
inline constexpr std::int32_t kTopMost = 128;
inline constexpr std::int32_t kNone = static_cast<std::int32_t>(0x80000000u);  // no style set
}  // namespace wndstyle

// A window that is open on a wall: identifiers, owner and style.
struct LORQ_WINDOW : LORQ_BASE_WINDOW {
  std::int32_t handle = -1;  // window id; -1 = none yet
  std::string ownerid;       // OID of the online user the window was opened for
  std::int32_t ownerlevel = 0;
  std::string modeid;  // scene the window was opened from
  std::int32_t style = wndstyle::kNone;
  std::string proctext;
  std::string srcname;
  std::string locator;
  std::int32_t splitrows = 1;
  std::int32_t splitcols = 1;
};

// A window stored in a scene.
struct MODE_WINDOW : LORQ_BASE_WINDOW {
  std::int32_t zorder = 0;  // XML key "z-order"
  std::int32_t loop = 0;
  std::int32_t cube = 0;
};

// The desktop number of one display unit in a scene.
struct CUBE_DESKTOP {
  GRID_POINT position;
  std::int32_t desktop = 0;

  friend bool operator==(const CUBE_DESKTOP&, const CUBE_DESKTOP&) = default;
};

// The window set a scene holds for one wall.
struct MODE_WND_DATA {
  std::vector<MODE_WINDOW> window;
  std::set<std::int32_t> closedwndtype;  // window-type codes
  std::vector<WND_RECT> cleararea;
  std::vector<CUBE_DESKTOP> CubeDesktop;
  std::set<std::uint32_t> ModeMDeviceVideoClose;
  std::set<std::uint32_t> ModeMDeviceAudioClose;
};
