/*
 * Turns numbered parameters into cube packets for a serial line and turns the replies back into
 * text. SetCubeParam, SetCubeParamGroup and QueryCubeInfo route an id to a virtual builder that
 * appends to the caller's request; GetCubeInfo later routes the reply for the same id to the
 * matching parser. Power, the cube value and the two switch commands are built here, while most
 * other operations have bodies that send nothing until a derived line overrides them. Builders and
 * reply readers share the target byte, so a change through SetLineBytes affects both directions.
 */
#include "unitproto/zuk2_projector.h"

#include <chrono>
#include <optional>
#include <string>

#include "core/string_utils.h"
#include "unitproto/cube_results.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/projector_host.h"
#include "unitproto/zuk2_frames.h"

namespace {

constexpr std::chrono::milliseconds kQueryPacingStep{100};
constexpr const char* kSendCmdDelay = "SendCmdDelay";

// Both ends are included. The id tests below are used by QueryCubeInfo and by GetCubeInfo, so an
// id added to one of them is queried and parsed together.
bool Within(std::int32_t id, std::int32_t first, std::int32_t last) { return id >= first && id <= last; }
// Ids 102 and 103 are not version ids, although 101 and 104 to 106 are.
bool IsVersionId(std::int32_t id) { return id == 101 || Within(id, 104, 106) || id == 302; }
bool IsTemperatureId(std::int32_t id) { return id == 405 || id == 803 || id == 917; }
bool IsFanId(std::int32_t id) { return Within(id, 605, 608) || Within(id, 709, 712); }
// Ids whose values one LCD parameter query reads.
bool IsLcdParamQueryId(std::int32_t id) { return Within(id, 30, 71) || Within(id, 902, 915); }

// These two values travel as the panelOrSignal argument of the colour temperature operations, so
// overrides have to tell them apart by the same numbers.
constexpr std::int32_t kPanel = 0;
constexpr std::int32_t kSignal = 1;

void Append(CUBE_BYTES& request, const CUBE_PACKET& packet) { AppendBytes(request, packet); }

}  // namespace

// The line bytes start with the values of this family; a derived line replaces them through
// SetLineBytes.
CProjectorZUK2::CProjectorZUK2(const PROJECTOR_ARGS& args)
    : CProjector(args), target_(zuk2_frame::kTarget), statusModule_(zuk2_frame::kStatusModuleByte) {}

bool CProjectorZUK2::SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber,
                                 std::int32_t inputKind, bool flag, std::uint8_t& packets, CUBE_BYTES& request) {
  // The base runs first and its answer is not used. Whatever it leaves in packets is overwritten
  // below, and this packet goes behind anything it appended to the request.
  CProjector::SwitchInner(unitAddress, source, inputNumber, inputKind, flag, packets, request);
  Append(request, BuildZuk2SwitchInner(target_, AddressByte(), source, inputNumber, inputKind, flag));
  packets = 1;
  return true;
}

bool CProjectorZUK2::SwitchLoop(std::uint16_t, std::int32_t loopNumber, std::int32_t inputNumber,
                                std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t&) {
  const auto packet = BuildZuk2SwitchLoop(target_, AddressByte(), loopNumber, inputNumber);
  // Refused before packets or request are touched: loop 8, for example, leaves both as the caller
  // passed them.
  if (!packet) return false;
  Append(request, *packet);
  packets = 1;
  return true;
}

RESULT_PAIR CProjectorZUK2::SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value,
                                         bool group, CUBE_BYTES& request, std::uint32_t& timeoutMs) {
  timeoutMs = kDefaultParamTimeoutMs;
  // Maps a builder's bool to a result pair, so that each id can name its own refusal code.
  auto refusedAs = [](bool built, std::uint32_t code) { return built ? kCubeOk : CubeResult(code); };
  switch (paramId) {
    case 0:
      return refusedAs(SetPower(units, std::move(value), group, request), cube_code::kOnOffInvalid);
    case 12:
      SetCubeValue(units, std::move(value), group, request);
      return kCubeOk;
    case 13:
      SetCubeValue13(units, std::move(value), group, request);
      return kCubeOk;
    case 14:
      SetCubeValue14(units, std::move(value), group, request);
      return kCubeOk;
    case 17:
      return refusedAs(SendOsdKey(units, std::move(value), group, request), cube_code::kOperationFailed);
    case 18:
      return refusedAs(SetDesktopPattern(units, std::move(value), group, request), cube_code::kValueUnknown);
    case 19:
      return refusedAs(SetModelCode(units, std::move(value), group, request), cube_code::kSetFailed);
    case 30:
      // Ids 30 and 916 share one operation and differ in the fixed flag they pass, true for 30 and
      // false for 916. The caller's group argument does not reach it.
      return refusedAs(SetCubeValue30(units, std::move(value), true, request), cube_code::kSetFailed);
    case 916:
      return refusedAs(SetCubeValue30(units, std::move(value), false, request), cube_code::kSetFailed);
    case 44:
    case 72:
    case 73:
      // The id is passed along because three options share this operation and an override has to
      // know which one is meant.
      SetLcdOption(units, paramId, std::move(value), group, request);
      return kCubeOk;
    default:
      return CubeResult(cube_code::kCodeNotHandled);
  }
}

RESULT_PAIR CProjectorZUK2::QueryCubeInfo(std::int32_t paramId, const CUBE_UNIT_LIST& units, bool group,
                                          CUBE_BYTES& request) {
  // Stays empty on the LCD branch, which reports through a result pair instead.
  std::optional<bool> built;  // the builders that answer a bool
  if (IsLcdParamQueryId(paramId)) {
    const RESULT_PAIR result = QueryLcdParam(units, paramId, group, request);
    // A failed pair goes back unchanged, so an override can report its own code; a success falls
    // through to the pause.
    if (result.Failed()) return result;
  } else if (paramId == 0) {
    built = QueryPower(units, group, request);
  } else if (paramId == 12) {
    built = QueryCubeValue(units, group, request);
  } else if (paramId == 13) {
    built = QueryCubeValue13(units, group, request);
  } else if (paramId == 18) {
    // One query serves three ids. They part again in GetCubeInfo, where 19 and 304 give the board
    // code and 305 the model.
    built = QueryDesktopPattern(units, group, request);
  } else if (paramId == 19 || paramId == 304 || paramId == 305) {
    built = QueryModelCode(units, group, request);
  } else if (Within(paramId, 20, 27)) {
    // Ids 20 to 23 belong to the panel and 24 to 27 to the signal.
    built = QueryColorTemp(units, group, paramId < 24 ? kPanel : kSignal, request);
  } else if (IsVersionId(paramId)) {
    built = QueryVersion(units, group, request);
  } else if (IsTemperatureId(paramId)) {
    built = QueryTemperature(units, group, request);
  } else if (IsFanId(paramId)) {
    built = QueryFans(units, group, request);
  } else {
    return CubeResult(cube_code::kCodeOutOfRange);
  }
  // An empty optional does not compare equal to false, so a successful LCD query passes this test;
  // only a builder that answered false stops here, before the pause.
  if (built == false) return CubeResult(cube_code::kSomeFailed);
  const std::optional<std::string> delay = Host().FindSetting(kSendCmdDelay);
  // A setting that reads as 5 pauses 500 ms, and a missing one 100 ms. Zero or a negative number
  // skips the pause, as the test below requires more than 0 steps.
  const std::int32_t steps = delay ? ParseLeadingInt(*delay) : 1;
  if (steps > 0) Host().Pause(steps * kQueryPacingStep);
  return kCubeOk;
}

RESULT_PAIR CProjectorZUK2::SetCubeParamGroup(CUBE_PARAM_VALUES values, const CUBE_UNIT_LIST& units, bool group,
                                              CUBE_BYTES& request, std::uint32_t& timeoutMs) {
  timeoutMs = kDefaultParamTimeoutMs;
  // Has to come before the next line, which dereferences begin() and needs at least one entry.
  if (values.empty()) return CubeResult(cube_code::kCodeNotHandled);
  // Copied out as a plain number because the map itself is moved into the chosen operation, while
  // the id is still needed to choose the arguments.
  const std::int32_t first = values.begin()->first;
  if (Within(first, 20, 27)) {
    SetColorTemp(units, std::move(values), group, first < 24 ? kPanel : kSignal, request);
  } else if (Within(first, 31, 37)) {
    SetWhiteBalance(units, std::move(values), group, request);
  } else if (Within(first, 38, 40)) {
    SetBlackScreenOffset(units, std::move(values), group, request);
  } else if (Within(first, 41, 43)) {
    SetAntiAging(units, std::move(values), group, request);
  } else if (Within(first, 45, 71)) {
    // The pair of the operation is returned as it is, so an override can answer with its own code.
    // Ids 30 and 44 lie in the gaps between these ranges; they are set singly through
    // SetCubeParam.
    return SetGammaGroup(units, first, std::move(values), group, request);
  } else {
    return CubeResult(cube_code::kCodeNotHandled);
  }
  return kCubeOk;
}

bool CProjectorZUK2::SetPower(const CUBE_UNIT_LIST&, std::string onOff, bool group, CUBE_BYTES& request) {
  // The text is checked by the frame builder; a refused one appends nothing, and SetCubeParam
  // reports it as kOnOffInvalid.
  const auto packet = BuildZuk2Power(target_, AddressByte(), onOff, group);
  if (!packet) return false;
  Append(request, *packet);
  return true;
}

bool CProjectorZUK2::QueryPower(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  Append(request, BuildZuk2Packet(target_, AddressByte(), ZUK2_COMMAND::kQueryPower));
  return true;
}

bool CProjectorZUK2::QueryCubeValue(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  // The same command number reads and writes the cube value: with all parameters 0 it is the
  // query, and SetCubeValue marks a write with a 1 in the first.
  Append(request, BuildZuk2Packet(target_, AddressByte(), ZUK2_COMMAND::kCubeValue));
  return true;
}

bool CProjectorZUK2::SetCubeValue(const CUBE_UNIT_LIST&, std::string value, bool, CUBE_BYTES& request) {
  // The number is cut to its low byte, so a text that reads as 300 is sent as 44.
  const CUBE_PACKET_PARAMS params{1, static_cast<std::uint8_t>(ParseLeadingInt(value))};
  Append(request, BuildZuk2Packet(target_, AddressByte(), ZUK2_COMMAND::kCubeValue, false, params));
  return true;
}

RESULT_PAIR CProjectorZUK2::ReadReply(std::span<const std::uint8_t> reply, std::span<std::uint8_t> payload) const {
  // The reply is checked against the same target byte that the packets were built with, so
  // SetLineBytes must not change it between a request and its reply.
  return ReadSerialReply(reply, target_, statusModule_, payload);
}

bool CProjectorZUK2::CheckReply(std::uint16_t, std::span<const std::uint8_t> reply, RESULT_PAIR& result) {
  // Only the status in result matters here; the payload byte is read and dropped.
  std::uint8_t first = 0;
  result = ReadReply(reply, std::span(&first, 1));
  return result.Succeeded();
}

bool CProjectorZUK2::GetCubeInfo(std::uint16_t, std::span<const std::uint8_t> reply, std::int32_t paramId,
                                 RESULT_PAIR& result, std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  // Answered before any parser runs, so the overrides reached from here are not called with an
  // empty reply. The text is left unchanged.
  if (reply.empty()) {
    result = CubeResult(cube_code::kItemNotFound);
    return false;
  }
  if (paramId == 0) return ParsePower(reply, result, text);
  if (paramId == 12) {
    std::uint8_t payload[2] = {};
    result = ReadReply(reply, payload);
    if (result.Failed()) return false;
    // The value is the second payload byte, matching the second parameter of the set packet: a
    // payload of 1, 200 gives the text "200".
    text = std::to_string(payload[1]);
    return true;
  }
  if (paramId == 13) return ParseCubeValue13(reply, result, text);
  if (paramId == 18) return ParseDesktopPattern(reply, result, text);
  if (paramId == 19 || paramId == 304) return ParseModelCode(reply, result, text);
  if (paramId == 305) return GetModel(reply, result, text);
  if (Within(paramId, 20, 27)) {
    const bool panel = paramId < 24;
    // The parser receives the position within its group of four: id 21 becomes panel index 1, id
    // 26 signal index 2.
    return ParseColorTemp(reply, paramId - (panel ? 20 : 24), panel ? kPanel : kSignal, result, text, extra);
  }
  // Narrower than IsLcdParamQueryId on purpose of dispatch: ids 902 to 907 are fetched by the same
  // LCD query but are read by ParseStatus further down.
  if (Within(paramId, 30, 71) || Within(paramId, 908, 915)) {
    return ParseLcdParam(reply, paramId, result, text, extra).Succeeded();
  }
  if (IsVersionId(paramId)) return ParseVersion(reply, paramId, result, text, extra);
  if (IsTemperatureId(paramId)) return ParseTemperature(reply, paramId, result, text, extra);
  if (IsFanId(paramId)) return ParseFans(reply, paramId, result, text, extra);
  if (Within(paramId, 902, 907)) return ParseStatus(reply, paramId, result, text, extra);
  // An id that matches no range leaves result, text and extra as the caller passed them, so only
  // the return value tells of it.
  return false;
}

// While a line does not override a query that answers false, QueryCubeInfo turns it into
// kSomeFailed and does not pause.
bool CProjectorZUK2::QueryVersion(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return false; }
// Answers success with the request unchanged, so QueryCubeInfo still makes its pause and reports
// success for the LCD ids.
RESULT_PAIR CProjectorZUK2::QueryLcdParam(const CUBE_UNIT_LIST&, std::int32_t, bool, CUBE_BYTES&) { return kCubeOk; }
RESULT_PAIR CProjectorZUK2::ParseLcdParam(std::span<const std::uint8_t>, std::int32_t, RESULT_PAIR&, std::string&,
                                          CUBE_TEXT_PAIR_LIST&) {
  return kCubeOk;
}
RESULT_PAIR CProjectorZUK2::SetLcdOption(const CUBE_UNIT_LIST&, std::int32_t, std::string, bool, CUBE_BYTES&) {
  return kCubeOk;
}
RESULT_PAIR CProjectorZUK2::SetGammaGroup(const CUBE_UNIT_LIST&, std::int32_t, CUBE_PARAM_VALUES, bool,
                                          CUBE_BYTES&) {
  // SetCubeParamGroup hands this pair straight to its caller, so ids 45 to 71 report success here
  // with nothing appended.
  return kCubeOk;
}
bool CProjectorZUK2::QueryCubeValue13(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::SetCubeValue13(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::QueryModelCode(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::QueryTemperature(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::QueryFans(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::SetCubeValue14(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::SendOsdKey(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return false; }
// The true makes SetCubeParam report success for id 18, with the request unchanged.
bool CProjectorZUK2::SetDesktopPattern(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjectorZUK2::SetModelCode(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjectorZUK2::QueryDesktopPattern(const CUBE_UNIT_LIST&, bool, CUBE_BYTES&) { return true; }
bool CProjectorZUK2::QueryColorTemp(const CUBE_UNIT_LIST&, bool, std::int32_t, CUBE_BYTES&) { return false; }
bool CProjectorZUK2::SetColorTemp(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES, bool, std::int32_t, CUBE_BYTES&) {
  return false;
}
bool CProjectorZUK2::SetCubeValue30(const CUBE_UNIT_LIST&, std::string, bool, CUBE_BYTES&) { return true; }
bool CProjectorZUK2::SetWhiteBalance(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES, bool, CUBE_BYTES&) { return true; }
bool CProjectorZUK2::SetBlackScreenOffset(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES, bool, CUBE_BYTES&) {
  return true;
}
bool CProjectorZUK2::SetAntiAging(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES, bool, CUBE_BYTES&) { return true; }

bool CProjectorZUK2::GetModel(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) {
  std::string boardCode;
  // A virtual call: a line that overrides only ParseModelCode gets a working GetModel as well.
  // When the read fails, text keeps its old content and result holds what the parser left there.
  if (!ParseModelCode(reply, result, boardCode)) return false;
  text = std::string(CubeModelForBoardCode(boardCode));
  return true;
}

bool CProjectorZUK2::ParseModelCode(std::span<const std::uint8_t>, RESULT_PAIR&, std::string&) { return false; }
bool CProjectorZUK2::ParseDesktopPattern(std::span<const std::uint8_t>, RESULT_PAIR&, std::string&) { return false; }

bool CProjectorZUK2::ParsePower(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) {
  std::uint8_t first = 0;
  result = ReadReply(reply, std::span(&first, 1));
  // The text is written on failure too, unlike the cube value branch of GetCubeInfo: a reply that
  // fails the check gives "OFF" together with false.
  text = result.Succeeded() ? "ON" : "OFF";
  return result.Succeeded();
}

bool CProjectorZUK2::ParseCubeValue13(std::span<const std::uint8_t>, RESULT_PAIR&, std::string&) { return false; }
bool CProjectorZUK2::ParseVersion(std::span<const std::uint8_t>, std::int32_t, RESULT_PAIR&, std::string&,
                                  CUBE_TEXT_PAIR_LIST&) {
  return false;
}
bool CProjectorZUK2::ParseStatus(std::span<const std::uint8_t>, std::int32_t, RESULT_PAIR&, std::string&,
                                 CUBE_TEXT_PAIR_LIST&) {
  return false;
}
bool CProjectorZUK2::ParseTemperature(std::span<const std::uint8_t>, std::int32_t, RESULT_PAIR&, std::string&,
                                      CUBE_TEXT_PAIR_LIST&) {
  return false;
}
bool CProjectorZUK2::ParseFans(std::span<const std::uint8_t>, std::int32_t, RESULT_PAIR&, std::string&,
                               CUBE_TEXT_PAIR_LIST&) {
  return false;
}
// Neither packets nor request is changed, so the true comes without a packet to send.
bool CProjectorZUK2::StartAutoWhiteBalance(std::uint8_t&, CUBE_BYTES&) { return true; }
// An override receives the colour index as 0 to 3, already reduced by GetCubeInfo, and not the
// parameter id.
bool CProjectorZUK2::ParseColorTemp(std::span<const std::uint8_t>, std::int32_t, std::int32_t, RESULT_PAIR&,
                                    std::string&, CUBE_TEXT_PAIR_LIST&) {
  return false;
}
