#pragma once
// The wall engine behind the function table: walls registered with a protocol object and a transport per unit,
// per-thread command batches, window positions, switching, unit queries, settings and synchronisation.
#include "unitlib/wall_engine.h"
#include "unitlib/wall_factory.h"

class CCubeLibrary;

// Serves every operation itself, sharing no answer with the engine that reaches no unit: an operation added
// to the interface is not served here by that engine's answer unawares.
class CCubeWallEngine : public ICubeWallEngine {
 public:
  explicit CCubeWallEngine(CCubeLibrary& library, WallTransportFactory transports = MakeWallTransports);

  // Builds the new wall before it replaces one of the same name: a wall that cannot be built
  // ({0x1008, 0x30001}) leaves the old one registered. Units that the old wall had with the same entry keep
  // their switch caches, so windows open on them can still be placed.
  RESULT_PAIR AddCubeWall(const std::string& name, std::int32_t rows, std::int32_t columns,
                          const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) override;
  RESULT_PAIR RemoveCubeWall(const std::string& name) override;
  RESULT_PAIR BeginWallBatch(CUBE_WALL& wall, bool force) override;
  RESULT_PAIR EndWallBatch(CUBE_WALL& wall, bool final, CUBE_POSITION_SET& units) override;
  RESULT_PAIR WallSetWndPosition(RESULT_ITEM& item, CUBE_OPEN_WND_PARAM_SDK& param, CUBE_WALL& wall,
                                 WND_RECT& applied) override;
  RESULT_PAIR WallMoveLspWnd(CUBE_WALL& wall, const CUBE_MOVE_WND_PARAM& param, WND_RECT& applied,
                             RESULT_ITEM& item) override;
  RESULT_PAIR WallCloseLspWnd(CUBE_WALL& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                              RESULT_ITEM& item, bool noSend) override;
  RESULT_PAIR WallCloseAllLspWnd(CUBE_WALL& wall, RESULT_ITEM& item) override;
  RESULT_PAIR WallGetChannelParam(CUBE_WALL& wall, CUBE_POSITION unit, std::int32_t channelKind, int propertyFlag,
                                  std::string& detail, CUBE_TEXT_PAIR_LIST& values, std::string& propertyText) override;
  RESULT_PAIR WallLoadChannelParam(const CUBE_TEXT_PAIR_LIST& params, CUBE_POSITION unit, CUBE_WALL& wall,
                                   std::int32_t channelKind, RESULT_ITEM& item) override;
  RESULT_PAIR WallSetChannelParam(CUBE_POSITION unit, const CUBE_TEXT_PAIR_LIST& params, CUBE_WALL& wall,
                                  std::int32_t channelKind, std::string& detail) override;
  RESULT_PAIR WallGetChannelProperty(CUBE_WALL& wall, CUBE_POSITION unit, CUBE_CHANNEL_PROPERTY_INFO& info) override;
  RESULT_PAIR WallGetResolutionInfo(CUBE_POSITION unit, SIGNAL_RESOLUTION_INFO& info, CUBE_WALL& wall,
                                    bool libraryFlag, std::int32_t inputType) override;
  RESULT_PAIR GetCubeOperationTree(const std::string& unit, std::string& tree) override;
  RESULT_PAIR QueryUnitValues(const std::string& unit, RESULT_LIST& results, CUBE_WALL& wall,
                              std::vector<CUBE_INFO_REQUEST>& requests) override;
  // The tally of SetUnitParam's outcomes, one option after another.
  RESULT_PAIR ApplyUnitOptions(const std::string& unit, CUBE_WALL& wall, const CUBE_TEXT_PAIR_LIST& options,
                               RESULT_LIST& results) override;
  RESULT_PAIR WallSwitchInner(CUBE_POSITION unit, CUBE_WALL& wall, std::int32_t source, std::int32_t window,
                              std::int32_t inputKind, RESULT_ITEM& item) override;
  RESULT_PAIR WallSwitchLoop(CUBE_POSITION unit, CUBE_WALL& wall, std::int32_t windowId, std::int32_t source,
                             RESULT_ITEM& item) override;
  RESULT_PAIR WallReleaseInner(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION unit) override;
  RESULT_PAIR WallReleaseLoop(std::int32_t windowId, CUBE_WALL& wall, CUBE_POSITION unit) override;
  RESULT_PAIR WallWinImageOperate(RESULT_ITEM& item, CUBE_WALL& wall, std::int32_t windowId,
                                  const CUBE_POSITION_LIST& units, const std::string& operation) override;
  RESULT_PAIR WallSetQEBLoopConfiguration(CUBE_WALL& wall, const CUBE_LOOP_CONFIG& config,
                                          RESULT_LIST& nested) override;
  void StartScreenProtectWorker(CUBE_WALL& wall) override;
  void StopScreenProtectWorker(CUBE_WALL& wall) override;
  void ApplyShowModeToWall(CUBE_WALL& wall, const std::string& showModeId) override;

 private:
  // Every operation that drives the wall's units first does the registration of the wall's system that an
  // earlier operator action's end or stop left undone, within the action under way (hestra_link.h).
  void RegisterIfPending(const CUBE_WALL& wall);

  CCubeLibrary& library_;
  WallTransportFactory transports_;
  bool firstRegistration_ = true;  // the stored show mode is applied after the first wall registered
};
