#pragma once
// The display-unit library as the wall engine calls it, through the device layer's binding of its function
// table. The binding is plugged in at start-up (WallServices); tests put a recorder in its place.
//
// Batched entries are queued in the calling thread's batch of the wall and run when the batch ends, in the
// library's fixed order: the entry tags its item with the operation's name at once and writes the code and
// module at the end of the batch, so the item must stay where it is until then.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/geometry.h"
#include "core/result_item.h"
#include "core/result_pair.h"
#include "resdb/signal_param_key.h"

// A unit cell as the library takes it: one byte each.
struct CUBE_CELL {
  std::uint8_t row = 0;
  std::uint8_t column = 0;

  friend bool operator==(const CUBE_CELL&, const CUBE_CELL&) = default;
};

// The library reads the units' places, sizes, models, names and addresses, never their ports: brief records do.
using CUBE_RECORD_LIST = std::vector<std::shared_ptr<const BASE_CUBE_RESOURCE>>;
// Display units by their cell {x column, y row}.
using CUBE_UNIT_LIST = std::vector<GRID_POINT>;
// A unit a unit window covers, with the input number the unit's window command names: the low byte of the port
// by which the window's route leaves the unit last (0 when no route of the window reaches it).
struct CUBE_WINDOW_UNIT {
  GRID_POINT point;
  std::uint8_t port = 0;
};
using CUBE_WINDOW_UNIT_LIST = std::vector<CUBE_WINDOW_UNIT>;
// What the library reports per unit when a batch ends.
using CUBE_RESULT_MAP = std::map<std::string, RESULT_ITEM>;

// What the library reports of a unit channel: the resolution kind (0, 10, 11 or 12) and a value (1 or 2).
struct CUBE_RESOLUTION_INFO {
  std::int32_t kind = 0;
  std::int32_t value = 1;
};

// The parameters of a unit input's signal.
struct CUBE_SIGNAL_PARAM {
  std::int32_t unitValue = 0;      // the window's resolution kind
  bool channelParams = false;      // stored channel parameters go to that input
  std::int32_t devHandle = -1;
};

class ICubeSDKDll {
 public:
  virtual ~ICubeSDKDll() = default;
  // Binds the library's table and starts the library with the service addresses of the options "KELTO"
  // and "HESTRA". A code other than 0 stops the wall manager's initialisation.
  virtual RESULT_PAIR Open() = 0;
  // The library's uninitialisation entry, when the table is bound.
  virtual void Uninit() = 0;
  // (Re)creates the library's record of a wall with its units; sync is the synchronisation start cell.
  virtual RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wallOid, std::int32_t rows,
                                  std::int32_t columns, CUBE_CELL sync) = 0;
  virtual RESULT_PAIR RemoveCubeWall(const std::string& wallOid) = 0;
  // Closes every window the units of the wall show (not batched); the item is tagged "CloseLspWnd".
  virtual RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) = 0;

  // Starts the calling thread's batch of the wall; {0x100e, 0x30001} when the thread has one already.
  virtual RESULT_PAIR BeginWallBatch(const std::string& wallOid, bool force) = 0;
  // Runs the thread's queued commands of the wall and fills their items. With replace set the caller's map
  // is replaced by the library's, else the library's entries are merged into it. Offline-debug: {0, 0x10001}.
  virtual RESULT_PAIR EndWallBatch(CUBE_RESULT_MAP& results, const std::string& wallOid, bool replace) = 0;

  // Batched window commands.
  virtual void SwitchInner(const std::string& wallOid, CUBE_CELL cell, std::int32_t devHandle, std::uint8_t port,
                           std::uint8_t input, RESULT_ITEM& item) = 0;
  virtual void SwitchLoop(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                          RESULT_ITEM& item) = 0;
  virtual void ReleaseInner(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                            RESULT_ITEM& item) = 0;
  virtual void ReleaseLoop(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                           RESULT_ITEM& item) = 0;
  virtual void LoadChannelParam(const std::string& wallOid, CUBE_CELL cell, std::uint8_t channel,
                                const SIGNAL_PARAM_LIST& data, RESULT_ITEM& item) = 0;
  // Only checks that the library knows the wall; sends nothing.
  virtual void SetSignal(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, bool flag,
                         const CUBE_SIGNAL_PARAM& param, RESULT_ITEM& item) = 0;
  // Opens or positions a unit window; the library may change the id and the rectangle.
  virtual RESULT_PAIR SetWndPosition(const std::string& wallOid, std::int32_t& devHandle, const CUBE_UNIT_LIST& units,
                                     std::int32_t style, std::int32_t unitValue, RESULT_ITEM& item, WND_RECT& rect) = 0;
  // As SetWndPosition, with each unit's port, which display units need to place the window. An implementation
  // that does not override it drops the ports.
  virtual RESULT_PAIR SetWndPositionOnPorts(const std::string& wallOid, std::int32_t& devHandle,
                                            const CUBE_WINDOW_UNIT_LIST& units, std::int32_t style,
                                            std::int32_t unitValue, RESULT_ITEM& item, WND_RECT& rect) {
    CUBE_UNIT_LIST points;
    points.reserve(units.size());
    for (const CUBE_WINDOW_UNIT& unit : units) points.push_back(unit.point);
    return SetWndPosition(wallOid, devHandle, points, style, unitValue, item, rect);
  }
  virtual void CloseLspWnd(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                           RESULT_ITEM& item) = 0;
  // Window-image operations ("WinImageSetTop", "WinImageShow", "WinImageActive" or "WinImageStop"); the
  // outcome lands in the item.
  virtual void WinImageSetTop(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                              RESULT_ITEM& item) = 0;
  virtual void WinImageShow(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                            RESULT_ITEM& item) = 0;
  virtual void WinImageActivate(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                                bool activate, RESULT_ITEM& item) = 0;

  // Not batched: the resolution kind of a unit's channel; {0x100c, 0x30001} for an unknown unit.
  virtual RESULT_PAIR GetCubeResolutionInfo(const std::string& unitName, std::int32_t channel,
                                            CUBE_RESOLUTION_INFO& info) = 0;
};
