#pragma once
// The window engine's display-unit library over the device layer's binding. The engine's records become the
// library's (cells, unit lists, parameter pairs) and its unit commands reach the library's slots as the
// library pairs them (unitlib/engine_unit_commands.h). With "@Develop-Offline-Debug" on no library entry is
// called except uninitialisation and wall removal; items and results read {0, 0x10001}.
#include "devctrl/cube_sdk_dll.h"
#include "wall/cube_sdk_dll.h"

class CEngineCubeLink : public ICubeSDKDll {
 public:
  explicit CEngineCubeLink(CCubeSDKDll& binding) : binding_(binding) {}

  RESULT_PAIR Open() override;
  void Uninit() override;
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wallOid, std::int32_t rows,
                          std::int32_t columns, CUBE_CELL sync) override;
  RESULT_PAIR RemoveCubeWall(const std::string& wallOid) override;
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) override;
  RESULT_PAIR BeginWallBatch(const std::string& wallOid, bool force) override;
  RESULT_PAIR EndWallBatch(CUBE_RESULT_MAP& results, const std::string& wallOid, bool replace) override;
  void SwitchInner(const std::string& wallOid, CUBE_CELL cell, std::int32_t devHandle, std::uint8_t port,
                   std::uint8_t input, RESULT_ITEM& item) override;
  void SwitchLoop(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                  RESULT_ITEM& item) override;
  void ReleaseInner(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                    RESULT_ITEM& item) override;
  void ReleaseLoop(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                   RESULT_ITEM& item) override;
  void LoadChannelParam(const std::string& wallOid, CUBE_CELL cell, std::uint8_t channel,
                        const SIGNAL_PARAM_LIST& data, RESULT_ITEM& item) override;
  void SetSignal(const std::string& wallOid, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, bool flag,
                 const CUBE_SIGNAL_PARAM& param, RESULT_ITEM& item) override;
  RESULT_PAIR SetWndPosition(const std::string& wallOid, std::int32_t& devHandle, const CUBE_UNIT_LIST& units,
                             std::int32_t style, std::int32_t unitValue, RESULT_ITEM& item, WND_RECT& rect) override;
  RESULT_PAIR SetWndPositionOnPorts(const std::string& wallOid, std::int32_t& devHandle,
                                    const CUBE_WINDOW_UNIT_LIST& units, std::int32_t style, std::int32_t unitValue,
                                    RESULT_ITEM& item, WND_RECT& rect) override;
  void CloseLspWnd(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                   RESULT_ITEM& item) override;
  void WinImageSetTop(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                      RESULT_ITEM& item) override;
  void WinImageShow(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                    RESULT_ITEM& item) override;
  void WinImageActivate(const std::string& wallOid, std::int32_t devHandle, const CUBE_UNIT_LIST& units,
                        bool activate, RESULT_ITEM& item) override;
  RESULT_PAIR GetCubeResolutionInfo(const std::string& unitName, std::int32_t channel,
                                    CUBE_RESOLUTION_INFO& info) override;

 private:
  CCubeSDKDll& binding_;
};

// The engine's per-unit result key of a unit cell ("<row>,<column>"), as EndWallBatch reports the units whose
// commands succeeded.
std::string EngineCubeResultKey(CUBE_POSITION cell);
