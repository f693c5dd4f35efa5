#pragma once
// CProjectorZUK3: a third-generation display unit, whose controller the controller service reaches. Its
// commands take one of two forms (messageCode says which):
// - unit packets (message code 0x6c00): 16-byte packets with target byte 8 and address byte 0, one reply
//   packet each; packets receives their number;
// - service payloads: an operation the service carries out itself (0x7124 .. 0x7156); multi-byte fields
//   little-endian; packets is left alone.
// Window ids with bit 31 set are service windows, which always take the service form with bit 31 cleared;
// unit packets carry the low 16 bits of a window id, high byte first.
//
// Parameters are parameter items (zuk3_items.h): bare for one unit (group false), or a command-20 frame
// (command 21 for power) for every unit of the unit list (group true). A frame that cannot be built empties
// the request and the operation answers false. Operations append to the request and never perform I/O.
//
// Channel parameters (zuk3_channel_frames.h) address an input by channel (its signal kind, 0..7) and window
// (0 or 3 the unit's own inputs, 10 a service input). Replies come as the reply block of the unit packets,
// or the service reply's data for window 10.
#include "unitproto/cube_packet.h"
#include "unitproto/projector.h"
#include "unitproto/zuk3_items.h"

class CProjectorZUK3 : public CProjector {
 public:
  explicit CProjectorZUK3(const PROJECTOR_ARGS& args);

  // Window and switching commands.
  // Loops 1..8 of a unit input, loop 3 of a service input (10, 11); false when the input has no cached kind.
  bool SwitchLoop(std::uint16_t unitAddress, std::int32_t loopNumber, std::int32_t inputNumber,
                  std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) override;
  bool SetSignal(std::uint16_t unitAddress, std::int32_t inputKind, std::int32_t inputNumber,
                 CUBE_SETSIGNAL_PARAM signal, std::uint8_t& packets, CUBE_BYTES& request,
                 std::uint16_t& messageCode) override;
  // For a service input (10, 11) the request is emptied.
  bool SetInputSetting(std::uint16_t unitAddress, std::int32_t settingKind, std::int32_t value, std::uint8_t& packets,
                       CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // Three packets (window, left/top, width/height), or the service form for input 132 and service windows,
  // after which the caller's window id is marked as a service window. False when a cache misses (input 143
  // needs none).
  bool SetWndPosition(std::uint16_t unitAddress, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                      CUBE_BYTES& request, std::uint16_t& messageCode) override;
  bool CloseWnd(std::uint16_t unitAddress, std::int32_t windowId, std::uint8_t& packets, CUBE_BYTES& request,
                std::uint16_t& messageCode) override;
  bool CloseAllWnd(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request,
                   std::uint16_t& messageCode) override;
  bool BuildWndImageRequest(std::uint16_t unitAddress, std::int32_t windowId, std::int32_t operation,
                            std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // The values are not sent.
  bool SetSynchronize(std::uint16_t unitAddress, std::int32_t value, std::int32_t secondValue, bool allUnits,
                      std::uint8_t& packets, CUBE_BYTES& request) override;

  // Channel parameters. The query and loads are unit packets, except window 10: the service forms 0x7120 and
  // 0x7122. A load whose list does not convert (no signal index among them) answers true with nothing built.
  bool QueryChannelParam(std::uint16_t unitAddress, std::int32_t channel, std::int32_t window, std::uint8_t& packets,
                         CUBE_BYTES& request, std::uint16_t& messageCode) override;
  bool LoadChannelParam(std::uint16_t unitAddress, std::int32_t channel, std::int32_t window,
                        const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                        std::uint16_t& messageCode) override;
  // One packet chosen by the first entry's key; false for an empty list or a refused entry.
  bool SetChannelParam(std::uint16_t unitAddress, std::int32_t channel, std::int32_t window,
                       const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                       std::uint16_t& messageCode) override;
  // The extra queries "ImageEnhance" and "OddEvenSwitch"; the request is emptied first.
  bool QueryChannelParamByKey(const std::string& key, std::int32_t unitAddress, std::int32_t channel,
                              std::int32_t window, std::uint8_t& packets, CUBE_BYTES& request) override;
  // False unless the input's cached kind is the channel and the reply reads; then the template's document
  // (false when it is missing) or the value list (none for window 10).
  bool GetChannelPropertyXml(std::int32_t channel, std::int32_t window, const CUBE_REPLY_LIST& replies,
                             const CUBE_KEY_REPLY_MAP& extras, std::string& xml) override;
  bool GetChannelParamValues(std::int32_t channel, std::int32_t window, const CUBE_REPLY_LIST& replies,
                             CUBE_TEXT_PAIR_LIST& values) override;

  // Parameters by id. timeoutMs receives 30000, or 180000 for the lamp work mode, optics and light modes.
  // {0x1027, 0x30001} for an id without a setter; a setter that refuses its text answers its code.
  RESULT_PAIR SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value, bool group,
                           CUBE_BYTES& request, std::uint32_t& timeoutMs) override;
  // {0x1026, 0x30001} and nothing built for an id without a query.
  RESULT_PAIR QueryCubeInfo(std::int32_t paramId, const CUBE_UNIT_LIST& units, bool group,
                            CUBE_BYTES& request) override;
  // "ON" or "OFF"; the group form is a command-21 frame with the power word.
  bool SetPower(const CUBE_UNIT_LIST& units, std::string onOff, bool group, CUBE_BYTES& request) override;
  bool QueryPower(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryDesktop(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  // A desktop name, without regard to case; false for another.
  bool SetDesktop(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) override;
  bool QueryCubeSetting(const CUBE_UNIT_LIST& units, bool group, std::int32_t settingType,
                        CUBE_BYTES& request) override;
  bool SetCubeSetting(const CUBE_UNIT_LIST& units, std::int32_t settingType, std::string value, bool group,
                      CUBE_BYTES& request) override;
  bool QueryCubeValue(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool SetCubeValue(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) override;
  bool QueryLampWorkMode(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool SetLampWorkMode(const CUBE_UNIT_LIST& units, std::string mode, bool group, CUBE_BYTES& request,
                       std::uint32_t& timeoutMs) override;
  // Software version (value 1, 3, 5), board type (0..3) and version text (0..2) queries.
  bool QueryServiceCode1(const CUBE_UNIT_LIST& units, bool group, std::int32_t value, CUBE_BYTES& request) override;
  bool QueryServiceCode2(const CUBE_UNIT_LIST& units, bool group, std::int32_t value, CUBE_BYTES& request) override;
  bool QueryServiceCode3(const CUBE_UNIT_LIST& units, bool group, std::int32_t value, CUBE_BYTES& request) override;
  // The same request as QueryDesktop.
  bool QueryDesktop2(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request);
  // Exactly "1" shows the second desktop (256), any other text the first (0).
  bool SetDesktopSwitch(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request);

  // Readings. GetCubeInfo reads a reply payload to paramCode (empty: {0x1011, 0x30001}); a code it does not
  // read answers true with {0x1019, 0x30001}.
  bool GetCubeInfo(std::uint16_t paramCode, std::span<const std::uint8_t> payload, std::int32_t paramId,
                   RESULT_PAIR& result, std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;
  // major.minor.build; ids 101 and 102 record the main and processing MCU versions.
  bool GetSoftwareVersion(std::uint16_t paramCode, std::int32_t paramId, std::span<const std::uint8_t> payload,
                          RESULT_PAIR& result, std::string& text) override;
  // A character, ".", two digits.
  bool GetVersionText(std::uint16_t paramCode, std::int32_t ignored, std::span<const std::uint8_t> payload,
                      RESULT_PAIR& result, std::string& text) override;
  // 16 data bytes from main MCU version 1.0.0 to 1.0.7, 32 otherwise; ids 301, 302, 304 record the text.
  bool GetBoardType(std::uint16_t paramCode, std::int32_t paramId, std::span<const std::uint8_t> payload,
                    RESULT_PAIR& result, std::string& text) override;
  // One result item per reply item, by ascending unit address. Throws on short items as the reply operations.
  bool QueryStatus(const CUBE_UNIT_REPLY_MAP& replies, std::int32_t paramId, std::uint16_t paramCode,
                   CUBE_INFO_REQUEST& request, RESULT_LIST& results) override;

  // Replies. Each throws std::out_of_range("protocol_parse failed") for an item shorter than its status, or
  // than the payload length that a status 0 carries; a payload length beyond the item gives {0x2002, 0x30001}.
  bool ParseReplyList(const CUBE_UNIT_REPLY_MAP& replies, std::uint16_t expectedCode,
                      CUBE_UNIT_RESULT_MAP& results) override;
  bool CheckReply(std::uint16_t requestCode, std::span<const std::uint8_t> reply, RESULT_PAIR& result) override;
  bool ReadReplyPayload(std::span<const std::uint8_t> reply, bool checkItems, RESULT_PAIR& result,
                        std::span<const std::uint8_t>& payload) override;
  bool ParseBatchReply(const CUBE_BATCH_REPLY_MAP& replies, CUBE_BATCH_RESULT_MAP& results) override;
  bool ParseCommandReply(const CUBE_UNIT_REPLY_MAP& replies, CUBE_UNIT_RESULT_MAP& results) override;

  // The custom lamp-light level: 80, or the last custom level a unit reported.
  std::int32_t LightLevel() const { return lightLevel_; }
  // The processing-board generation 0..5 (1 until a known board type is seen), from the processing-board type
  // and the processing MCU version as the object holds them.
  std::int32_t BoardGeneration() const { return boardGeneration_; }
  void RefreshBoardGeneration();

 private:
  // Appends the item (bare), or the frame of it for every unit (group); false, request emptied, when the frame
  // cannot be built.
  bool SendItem(const CUBE_UNIT_LIST& units, bool group, const CUBE_BYTES& item, CUBE_BYTES& request,
                std::uint32_t timeoutMs = kDefaultParamTimeoutMs) const;
  void AppendUnitPacket(CUBE_BYTES& request, std::uint8_t command, std::uint8_t index,
                        const CUBE_PACKET_PARAMS& params) const;
  // The reading of one reply payload by its code.
  bool ReadInfo(std::uint16_t paramCode, std::span<const std::uint8_t> payload, std::int32_t paramId,
                RESULT_PAIR& result, std::string& text);
  RESULT_PAIR ServiceStatusOrPayload(const ZUK3_REPLY_ITEM& item, bool checkItems) const;

  std::int32_t lightLevel_ = 80;
  std::int32_t boardGeneration_ = 1;
};
