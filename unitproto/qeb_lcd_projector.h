#pragma once
// CProjectorQEBLCD: LCD units of the QEB line on the serial service (qeb_lcd_frames.h). It keeps the
// second-generation parameter-id dispatch and fills in the family's operations: window and switching
// commands, channel parameters, unit parameters and the parsers of the unit's replies. Every operation that
// builds appends one packet and sets the packet count to 1 unless it says otherwise; a refusal appends
// nothing. Packets carry the object's own unit address (except SetChannelParam, which takes the argument).
//
// Parsers read the 16-byte serial reply (payload byte 0 is reply byte 6) and check that every byte they read
// is there: a reply too short gives {0x2002, 0x30001}; a device status other than 0 gives {status, 0x30006};
// both give false. Texts they produce go to the extra list as (key, value) pairs, and the value of the id
// asked for also to text.
#include "unitproto/qeb_channel_values.h"
#include "unitproto/qeb_lcd_frames.h"
#include "unitproto/zuk2_projector.h"

class CProjectorQEBLCD : public CProjectorZUK2 {
 public:
  explicit CProjectorQEBLCD(const PROJECTOR_ARGS& args);

  // Window and switching commands.
  // Caches the kind; sends command 21 unless the kind is 8 or the input is already the one switched last.
  bool SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber, std::int32_t inputKind,
                   bool flag, std::uint8_t& packets, CUBE_BYTES& request) override;
  // False when the input has no cached kind.
  bool SwitchLoop(std::uint16_t unitAddress, std::int32_t loopNumber, std::int32_t inputNumber,
                  std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // False when the loop input or its real input's kind is not cached.
  bool SetWndPosition(std::uint16_t unitAddress, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                      CUBE_BYTES& request, std::uint16_t& messageCode) override;
  // Switch to the "DEFAULT_CHANNEL" setting's channel (7 without one); CloseAllWnd the same as command 149.
  bool CloseWnd(std::uint16_t unitAddress, std::int32_t windowId, std::uint8_t& packets, CUBE_BYTES& request,
                std::uint16_t& messageCode) override;
  bool CloseAllWnd(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request,
                   std::uint16_t& messageCode) override;
  bool SetSynchronize(std::uint16_t unitAddress, std::int32_t value, std::int32_t secondValue, bool allUnits,
                      std::uint8_t& packets, CUBE_BYTES& request) override;
  // Sets no packet count.
  bool SetLoopConfiguration(std::int32_t value, CUBE_BYTES& request) override;
  bool StartAutoWhiteBalance(std::uint8_t& packets, CUBE_BYTES& request) override;

  // Channel parameters. The reads hand the replies of the four queries in order.
  bool QueryChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t inputNumber,
                         std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) override;
  bool QueryChannelParamPart2(std::uint16_t unitAddress, std::int32_t channelKind, std::uint8_t& packets,
                              CUBE_BYTES& request) override;
  bool QueryChannelParamPart3(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request) override;
  bool QueryChannelParamPart4(std::uint16_t unitAddress, std::uint8_t& packets, CUBE_BYTES& request) override;
  // Replaces the request with the kind's commands; the packet count is their number. False for a kind
  // without commands (9 among them).
  bool LoadChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t windowKind,
                        const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                        std::uint16_t& messageCode) override;
  // One packet built by the host's channel writers; "AutoWhiteBalance" first starts the automatic white
  // balance instead. False (request emptied) for an empty list, a key without a writer or no writers.
  bool SetChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t windowKind,
                       const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                       std::uint16_t& messageCode) override;
  // False when the input's cached kind does not fit the channel kind, the replies are not the kind's count
  // or any of them fails, or the host has no writers; else the writer's result.
  bool GetChannelPropertyXml(std::int32_t channelKind, std::int32_t inputNumber, const CUBE_REPLY_LIST& replies,
                             const CUBE_KEY_REPLY_MAP& extras, std::string& xml) override;
  bool GetChannelParamValues(std::int32_t channelKind, std::int32_t inputNumber, const CUBE_REPLY_LIST& replies,
                             CUBE_TEXT_PAIR_LIST& values) override;

  // Queries.
  bool QueryPower(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryCubeValue(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryVersion(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  // {0x1024, 0x30001} and nothing sent for an id without a query.
  RESULT_PAIR QueryLcdParam(const CUBE_UNIT_LIST& units, std::int32_t paramId, bool group,
                            CUBE_BYTES& request) override;
  bool QueryCubeValue13(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryModelCode(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryTemperature(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryFans(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryDesktopPattern(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) override;
  bool QueryColorTemp(const CUBE_UNIT_LIST& units, bool group, std::int32_t panelOrSignal,
                      CUBE_BYTES& request) override;

  // Setters: group chooses the 0x80 form; a name outside its table gives false and nothing sent.
  bool SetCubeValue(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) override;
  bool SetCubeValue13(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) override;
  bool SetCubeValue14(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) override;
  bool SendOsdKey(const CUBE_UNIT_LIST& units, std::string key, bool group, CUBE_BYTES& request) override;
  bool SetDesktopPattern(const CUBE_UNIT_LIST& units, std::string pattern, bool group, CUBE_BYTES& request) override;
  // The model's protocol value from the host's model table.
  bool SetModelCode(const CUBE_UNIT_LIST& units, std::string model, bool group, CUBE_BYTES& request) override;
  bool SetCubeValue30(const CUBE_UNIT_LIST& units, std::string value, bool flag, CUBE_BYTES& request) override;
  // Ids 44, 72 and 73; {0x1025, 0x30001} for another id.
  RESULT_PAIR SetLcdOption(const CUBE_UNIT_LIST& units, std::int32_t paramId, std::string value, bool group,
                           CUBE_BYTES& request) override;
  bool SetColorTemp(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group, std::int32_t panelOrSignal,
                    CUBE_BYTES& request) override;
  bool SetWhiteBalance(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group,
                       CUBE_BYTES& request) override;
  bool SetBlackScreenOffset(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group,
                            CUBE_BYTES& request) override;
  // The interval is clamped to 0..42 (six times it must fit its byte); what is sent is remembered.
  bool SetAntiAging(const CUBE_UNIT_LIST& units, CUBE_PARAM_VALUES values, bool group, CUBE_BYTES& request) override;
  // One packet per gamma point of the map, in point order, each with the colours given for that point.
  RESULT_PAIR SetGammaGroup(const CUBE_UNIT_LIST& units, std::int32_t firstParamId, CUBE_PARAM_VALUES values,
                            bool group, CUBE_BYTES& request) override;
  RESULT_PAIR SetGammaPoints(const CUBE_UNIT_LIST& units, const CUBE_PARAM_VALUES& values, bool group,
                             CUBE_BYTES& request);

  // Parsers.
  bool ParsePower(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) override;
  bool ParseCubeValue13(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) override;
  // The model of the reported code from the host's model table; none: {0x1029, 0x30001}.
  bool ParseModelCode(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) override;
  // As ParseModelCode, and records the model under "BoardType_Cube".
  bool GetModel(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) override;
  bool ParseDesktopPattern(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) override;
  bool ParseColorTemp(std::span<const std::uint8_t> reply, std::int32_t colourIndex, std::int32_t panelOrSignal,
                      RESULT_PAIR& result, std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;
  // {0x100A, 0x30001} for an id without a reading; returns the result it stores.
  RESULT_PAIR ParseLcdParam(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                            std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;
  // Three replies, one after the other in the span.
  bool ParseVersion(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                    std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;
  bool ParseStatus(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                   std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;
  bool ParseTemperature(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                        std::string& text, CUBE_TEXT_PAIR_LIST& extra) override;
  // Speeds are rev/min x 60 in 32 bits (a 16-bit product would wrap above 1092).
  bool ParseFans(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result, std::string& text,
                 CUBE_TEXT_PAIR_LIST& extra) override;

 private:
  void AppendPacket(CUBE_BYTES& request, QEB_COMMAND command, bool group, const CUBE_PACKET_PARAMS& params) const;
  // Appends one packet and sets the packet count to 1.
  void SendOne(std::uint8_t& packets, CUBE_BYTES& request, QEB_COMMAND command, const CUBE_PACKET_PARAMS& params,
               bool group = false) const;
  // Reads the payload of the channel replies of the kind into values; false as GetChannelPropertyXml says.
  bool ReadChannelReplies(std::int32_t channelKind, std::int32_t inputNumber, const CUBE_REPLY_LIST& replies,
                          QEB_CHANNEL_VALUES& values, QEB_CHANNEL_GROUP& group) const;
  // The i-th 16-byte reply of a span of several.
  static std::span<const std::uint8_t> NthReply(std::span<const std::uint8_t> replies, std::size_t index);
};
