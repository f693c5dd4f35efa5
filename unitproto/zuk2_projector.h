#pragma once
// CProjectorZUK2: second-generation cube controllers on serial lines, and the base of the LCD lines. It sends
// the 16-byte cube packet (zuk2_frames.h), reads the short serial replies, and owns the family's parameter-id
// vocabulary: SetCubeParam, QueryCubeInfo, SetCubeParamGroup and GetCubeInfo dispatch an id to one of the
// family operations below, which this class mostly leaves to the LCD lines (false, or {0, 0x30001}, or true
// with nothing sent, as each says). The unit-address arguments are ignored: packets carry the object's own.
#include "unitproto/projector.h"

class CProjectorZUK2 : public CProjector {
 public:
  explicit CProjectorZUK2(const PROJECTOR_ARGS& args);

  bool SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber, std::int32_t inputKind,
                   bool flag, std::uint8_t& packets, CUBE_BYTES& request) override;
  // Loops 0..7 only: the packet has no byte for another (false, nothing sent).
  bool SwitchLoop(std::uint16_t unitAddress, std::int32_t loopNumber, std::int32_t inputNumber,
                  std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // {0x1025, 0x30001} for an id outside the family; the codes of refusing builders are listed in the .cpp.
  RESULT_PAIR SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value, bool group,
                           CUBE_BYTES& request, std::uint32_t& timeoutMs) override;
  // Builds the query, then pauses "SendCmdDelay" x 100 ms (1 when the setting is absent). {0x1024, 0x30001}
  // for an id without a query, {1, 0x30001} when the builder refused.
  RESULT_PAIR QueryCubeInfo(std::int32_t paramId, const CUBE_UNIT_LIST& units, bool group,
                            CUBE_BYTES& request) override;
  // The smallest id of the map chooses the group.
  RESULT_PAIR SetCubeParamGroup(CUBE_PARAM_VALUES values, const CUBE_UNIT_LIST& units, bool group,
                                CUBE_BYTES& request, std::uint32_t& timeoutMs) override;
  bool SetPower(const CUBE_UNIT_LIST& units, std::string onOff, bool group, CUBE_BYTES& request) override;
  bool QueryPower(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryCubeValue(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool SetCubeValue(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) override;
  // The serial reply check; true for device status 0.
  bool CheckReply(std::uint16_t requestCode, std::span<const std::uint8_t> reply, RESULT_PAIR& result) override;
  // An empty reply: {0x1011, 0x30001}, false.
  bool GetCubeInfo(std::uint16_t paramCode, std::span<const std::uint8_t> reply, std::int32_t paramId,
                   RESULT_PAIR& result, std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;

  // The family's own operations. panelOrSignal: 0 the panel, 1 the signal.
  virtual bool QueryVersion(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual RESULT_PAIR QueryLcdParam(const CUBE_UNIT_LIST& units, std::int32_t paramId, bool group,
                                    CUBE_BYTES& request);
  virtual RESULT_PAIR ParseLcdParam(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                                    std::string& text, CUBE_TEXT_PAIR_LIST& extra);
  virtual RESULT_PAIR SetLcdOption(const CUBE_UNIT_LIST& units, std::int32_t paramId, std::string value, bool group,
                                   CUBE_BYTES& request);
  virtual RESULT_PAIR SetGammaGroup(const CUBE_UNIT_LIST& units, std::int32_t firstParamId, CUBE_PARAM_VALUES values,
                                    bool group, CUBE_BYTES& request);
  virtual bool QueryCubeValue13(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool SetCubeValue13(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request);
  virtual bool QueryModelCode(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool QueryTemperature(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool QueryFans(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool SetCubeValue14(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request);
  virtual bool SendOsdKey(const CUBE_UNIT_LIST& units, std::string key, bool group, CUBE_BYTES& request);
  virtual bool SetDesktopPattern(const CUBE_UNIT_LIST& units, std::string pattern, bool group, CUBE_BYTES& request);
  virtual bool SetModelCode(const CUBE_UNIT_LIST& units, std::string model, bool group, CUBE_BYTES& request);
  virtual bool QueryDesktopPattern(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  virtual bool QueryColorTemp(const CUBE_UNIT_LIST& units, bool group, std::int32_t panelOrSignal,
                              CUBE_BYTES& request);
  virtual bool SetColorTemp(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group,
                            std::int32_t panelOrSignal, CUBE_BYTES& request);
  virtual bool SetCubeValue30(const CUBE_UNIT_LIST& units, std::string value, bool flag, CUBE_BYTES& request);
  virtual bool SetWhiteBalance(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group,
                               CUBE_BYTES& request);
  virtual bool SetBlackScreenOffset(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group,
                                    CUBE_BYTES& request);
  virtual bool SetAntiAging(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group, CUBE_BYTES& request);
  // The model of the board code that ParseModelCode reads: false when that read fails; an unknown code gives
  // an empty model and true.
  virtual bool GetModel(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text);
  virtual bool ParseModelCode(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text);
  virtual bool ParseDesktopPattern(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text);
  // "ON" for device status 0, else "OFF"; true for status 0.
  virtual bool ParsePower(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text);
  virtual bool ParseCubeValue13(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text);
  virtual bool ParseVersion(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                            std::string& text, CUBE_TEXT_PAIR_LIST& extra);
  virtual bool ParseStatus(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                           std::string& text, CUBE_TEXT_PAIR_LIST& extra);
  virtual bool ParseTemperature(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                                std::string& text, CUBE_TEXT_PAIR_LIST& extra);
  virtual bool ParseFans(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                         std::string& text, CUBE_TEXT_PAIR_LIST& extra);
  virtual bool StartAutoWhiteBalance(std::uint8_t& packets, CUBE_BYTES& request);
  virtual bool ParseColorTemp(std::span<const std::uint8_t> reply, std::int32_t colourIndex,
                              std::int32_t panelOrSignal, RESULT_PAIR& result, std::string& text,
                              CUBE_TEXT_PAIR_LIST& extra);

  std::uint8_t TargetByte() const { return target_; }
  std::uint8_t StatusModuleByte() const { return statusModule_; }

 protected:
  void SetLineBytes(std::uint8_t target, std::uint8_t statusModule) {
    target_ = target;
    statusModule_ = statusModule;
  }
  std::uint8_t AddressByte() const { return static_cast<std::uint8_t>(UnitAddress()); }
  // Reads the line's serial reply, copying payload.size() payload bytes when the status is 0.
  RESULT_PAIR ReadReply(std::span<const std::uint8_t> reply, std::span<std::uint8_t> payload) const;

 private:
  std::uint8_t target_;
  std::uint8_t statusModule_;
};
