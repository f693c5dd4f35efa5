#pragma once
// The work behind the entries of the function table: wall registration, command batches, windows,
// switching, channel parameters, unit queries and settings, and the screen-protection worker. The table
// looks the wall (or unit) up, reports into the caller's result item and calls one of these; a wall that is
// not registered never reaches the engine. Every operation answers a RESULT_PAIR of module 0x30001 unless a
// unit or service answered.
#include <cstdint>
#include <string>
#include <vector>

#include "core/cube_records.h"
#include "core/result_item.h"

struct CUBE_WALL;

// The library's own copy of a window record, with the units the window lies on. The style is kept, so that a
// window opened hidden reaches the units hidden.
struct CUBE_OPEN_WND_PARAM_SDK : CUBE_OPEN_WND_PARAM {
  CUBE_POSITION_SET coveredUnits;

  CUBE_OPEN_WND_PARAM_SDK() = default;
  explicit CUBE_OPEN_WND_PARAM_SDK(const CUBE_OPEN_WND_PARAM& param) : CUBE_OPEN_WND_PARAM() {
    windowId = param.windowId;
    rect = param.rect;
    unitInputs = param.unitInputs;
    resolution = param.resolution;
    style = param.style;
  }
};

class ICubeWallEngine {
 public:
  virtual ~ICubeWallEngine() = default;

  // Registration (slots 7 and 8), under the wall-table lock.
  virtual RESULT_PAIR AddCubeWall(const std::string& name, std::int32_t rows, std::int32_t columns,
                                  const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) = 0;
  virtual RESULT_PAIR RemoveCubeWall(const std::string& name) = 0;

  // The calling thread's command batch (slots 2 and 3).
  virtual RESULT_PAIR BeginWallBatch(CUBE_WALL& wall, bool force) = 0;
  virtual RESULT_PAIR EndWallBatch(CUBE_WALL& wall, bool final, CUBE_POSITION_SET& units) = 0;

  // Windows (slots 10 to 13); applied receives the rectangle the units were given.
  virtual RESULT_PAIR WallSetWndPosition(RESULT_ITEM& item, CUBE_OPEN_WND_PARAM_SDK& param, CUBE_WALL& wall,
                                         WND_RECT& applied) = 0;
  virtual RESULT_PAIR WallMoveLspWnd(CUBE_WALL& wall, const CUBE_MOVE_WND_PARAM& param, WND_RECT& applied,
                                     RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR WallCloseLspWnd(CUBE_WALL& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                                      RESULT_ITEM& item, bool noSend) = 0;
  virtual RESULT_PAIR WallCloseAllLspWnd(CUBE_WALL& wall, RESULT_ITEM& item) = 0;

  // Channel parameters (slots 9, 14 to 17 and 30). propertyFlag 1 asks for channel-property text, 0 for
  // values; detail receives the unit's name.
  virtual RESULT_PAIR WallGetChannelParam(CUBE_WALL& wall, CUBE_POSITION unit, std::int32_t channelKind,
                                          int propertyFlag, std::string& detail, CUBE_TEXT_PAIR_LIST& values,
                                          std::string& propertyText) = 0;
  virtual RESULT_PAIR WallLoadChannelParam(const CUBE_TEXT_PAIR_LIST& params, CUBE_POSITION unit, CUBE_WALL& wall,
                                           std::int32_t channelKind, RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR WallSetChannelParam(CUBE_POSITION unit, const CUBE_TEXT_PAIR_LIST& params, CUBE_WALL& wall,
                                          std::int32_t channelKind, std::string& detail) = 0;
  virtual RESULT_PAIR WallGetChannelProperty(CUBE_WALL& wall, CUBE_POSITION unit,
                                             CUBE_CHANNEL_PROPERTY_INFO& info) = 0;
  virtual RESULT_PAIR WallGetResolutionInfo(CUBE_POSITION unit, SIGNAL_RESOLUTION_INFO& info, CUBE_WALL& wall,
                                            bool libraryFlag, std::int32_t inputType) = 0;

  // Unit operations by key (slots 19 to 21).
  virtual RESULT_PAIR GetCubeOperationTree(const std::string& unit, std::string& tree) = 0;
  virtual RESULT_PAIR QueryUnitValues(const std::string& unit, RESULT_LIST& results, CUBE_WALL& wall,
                                      std::vector<CUBE_INFO_REQUEST>& requests) = 0;
  virtual RESULT_PAIR ApplyUnitOptions(const std::string& unit, CUBE_WALL& wall, const CUBE_TEXT_PAIR_LIST& options,
                                       RESULT_LIST& results) = 0;

  // Switching, window images and loop configuration (slots 22 to 25, 27 and 28).
  virtual RESULT_PAIR WallSwitchInner(CUBE_POSITION unit, CUBE_WALL& wall, std::int32_t source, std::int32_t window,
                                      std::int32_t inputKind, RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR WallSwitchLoop(CUBE_POSITION unit, CUBE_WALL& wall, std::int32_t windowId, std::int32_t source,
                                     RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR WallReleaseInner(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION unit) = 0;
  virtual RESULT_PAIR WallReleaseLoop(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION unit) = 0;
  virtual RESULT_PAIR WallWinImageOperate(RESULT_ITEM& item, CUBE_WALL& wall, std::int32_t windowId,
                                          const CUBE_POSITION_LIST& units, const std::string& operation) = 0;
  virtual RESULT_PAIR WallSetQEBLoopConfiguration(CUBE_WALL& wall, const CUBE_LOOP_CONFIG& config,
                                                  RESULT_LIST& nested) = 0;

  // The wall's screen-protection worker, under the wall's lock; and the automatic show mode on one wall.
  virtual void StartScreenProtectWorker(CUBE_WALL& wall) = 0;
  virtual void StopScreenProtectWorker(CUBE_WALL& wall) = 0;
  virtual void ApplyShowModeToWall(CUBE_WALL& wall, const std::string& showModeId) = 0;
};
