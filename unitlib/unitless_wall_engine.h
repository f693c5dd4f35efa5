/*
 * Declares a wall engine whose only lasting effects are on the library's wall register and its
 * controller system registrations. It holds no state besides a reference to the library, so
 * whatever is known about a wall lives in the CUBE_WALL that adding creates and the library keeps.
 * The other operations take the wall as a parameter but neither read nor change it, and their
 * answers do not depend on earlier calls.
 */
#pragma once
// The library's wall engine that reaches no unit: walls are registered with their grid, units and
// synchronisation cell, and a wall with third-generation units registers them with the controller service.
// Whatever reaches no unit answers here: unit operations {0x100c, 0x30001} (no unit there), batches and
// closes succeed with nothing to send, and window positions are refused before any unit is addressed.
#include "unitlib/wall_engine.h"

class CCubeLibrary;

// Overrides are split into three sorts of answer: success with nothing done, a refusal, and a
// missing unit. Code that depends on the result must not read success from a batch or close as
// proof that a unit was reached.
class CUnitlessWallEngine : public ICubeWallEngine {
 public:
  // The library is not owned and must outlive the engine.
  explicit CUnitlessWallEngine(CCubeLibrary& library) : library_(library) {}

  // Returns success even when the controller system could not be registered, so the result does
  // not tell whether that connection exists.
  RESULT_PAIR AddCubeWall(const std::string& name, std::int32_t rows, std::int32_t columns,
                          const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) override;
  RESULT_PAIR RemoveCubeWall(const std::string& name) override;
  RESULT_PAIR BeginWallBatch(CUBE_WALL& wall, bool force) override;
  // The set of units is left as it is, also when final is true.
  RESULT_PAIR EndWallBatch(CUBE_WALL& wall, bool final, CUBE_POSITION_SET& units) override;
  // The refusal comes with applied set to the requested rectangle; the item is not written.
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
  // An empty request list yields a different code than a list with keys, which fails as a missing
  // unit.
  RESULT_PAIR QueryUnitValues(const std::string& unit, RESULT_LIST& results, CUBE_WALL& wall,
                              std::vector<CUBE_INFO_REQUEST>& requests) override;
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
  // Appends one failed item per entry of the configuration, and none for an empty one.
  RESULT_PAIR WallSetQEBLoopConfiguration(CUBE_WALL& wall, const CUBE_LOOP_CONFIG& config,
                                          RESULT_LIST& nested) override;
  void StartScreenProtectWorker(CUBE_WALL& wall) override;
  void StopScreenProtectWorker(CUBE_WALL& wall) override;
  void ApplyShowModeToWall(CUBE_WALL& wall, const std::string& showModeId) override;

 private:
  CCubeLibrary& library_;
};
