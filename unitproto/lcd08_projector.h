#pragma once
// CProjector08LCD: LCD units of the models "T-707" and "T-702", driven with the 6-byte system-setting frames
// of lcd08_frames.h. It keeps the second-generation queries (its cube-value commands still send 16-byte
// packets). Its address byte comes from its own row and column, whatever unit address the caller passes;
// the system-id field holds the wall-size byte of its broadcast frames. Every frame-building operation
// appends one frame and sets the packet count to 1.
//
// The window position needs two caches that the switches fill as they are built (never later): the input
// kind of each input (SwitchInner) and the real input of each loop input (written by the engine's loop
// switch). The line has no close frame: CloseWnd and CloseAllWnd build nothing and succeed.
#include "unitproto/zuk2_projector.h"

class CProjector08LCD : public CProjectorZUK2 {
 public:
  // Records the model under "BoardType_Cube".
  explicit CProjector08LCD(const PROJECTOR_ARGS& args);

  // Records the input kind and sends nothing (the base behaviour, stated here because the window position
  // depends on it).
  bool SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber, std::int32_t inputKind,
                   bool flag, std::uint8_t& packets, CUBE_BYTES& request) override;
  // D6 A A 6A p D6, p 1 for input kinds 4 and 9; false when the input has no cached kind.
  bool SwitchLoop(std::uint16_t unitAddress, std::int32_t loopNumber, std::int32_t inputNumber,
                  std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // D6 A B' 20 p D6 with B' the address after the block; false when a cache misses or the kind is above 9.
  bool SetWndPosition(std::uint16_t unitAddress, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                      CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // D6 A B' 6B 00 D6.
  bool CommitWndPosition(std::uint16_t unitAddress, const CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                         CUBE_BYTES& request) override;
  // Power, on-screen keys, subtitles and the frame table of the .cpp; {0x1025, 0x30001} for other ids,
  // {0x1010, 0x30001} for a subtitle longer than its 13 frames hold.
  RESULT_PAIR SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value, bool group,
                           CUBE_BYTES& request, std::uint32_t& timeoutMs) override;
  // D6 A B 10 p D6, p 1 "ON", 0 "OFF"; the broadcast form with group.
  bool SetPower(const CUBE_UNIT_LIST& units, std::string onOff, bool group, CUBE_BYTES& request) override;
  // The line has no power query: empties the request, false.
  bool QueryPower(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  // A system-setting command by name: four special names, else the unit command table; an unknown name
  // empties the request and gives false.
  bool SendOsdKey(const CUBE_UNIT_LIST& units, std::string key, bool group, CUBE_BYTES& request) override;

 private:
  std::uint8_t UnitByte() const;
  std::uint8_t WallSizeByte() const { return static_cast<std::uint8_t>(SystemId()); }
  // A = B = the unit's address byte, or the broadcast pair.
  std::pair<std::uint8_t, std::uint8_t> Addresses(bool broadcast) const;
  std::uint8_t BlockEndByte(const CUBE_UNIT_WND_PARAM& window) const;
};
