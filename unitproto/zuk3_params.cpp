// The parameter setters and queries of the third-generation line.
#include <algorithm>
#include <array>

#include "core/string_utils.h"
#include "unitproto/cube_results.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/hestra_frames.h"
#include "unitproto/zuk3_projector.h"

namespace {

// Same limit as the reading side, so a mode the setter accepts can also be read back.
constexpr std::int32_t kMaxCustomOptics = 10;
constexpr std::string_view kOpticsDefault = "OpticsMode.Default";
constexpr std::string_view kOpticsCustom = "OpticsMode.Custom";

CUBE_BYTES Zuk3ByteItem(ZUK3_PARAM code, std::uint8_t value) { return BuildZuk3Item(code, std::array{value}); }
CUBE_BYTES Zuk3TextIntItem(ZUK3_PARAM code, const std::string& text) {
  // Negative numbers go out in two's complement: "-1" is sent as FF FF FF FF.
  return BuildZuk3ItemU32(code, static_cast<std::uint32_t>(ParseLeadingInt(text)));
}
CUBE_BYTES Zuk3TextByteItem(ZUK3_PARAM code, const std::string& text) {
  // Keeps only the low eight bits and refuses nothing: "300" is sent as 44.
  return Zuk3ByteItem(code, static_cast<std::uint8_t>(ParseLeadingInt(text)));
}
// 08 01 type: the setting's selector.
CUBE_BYTES Zuk3SettingSelector(std::int32_t settingType) {
  return {8, 1, static_cast<std::uint8_t>(settingType)};
}

// Maps "OpticsMode.Custom3" to 3 and the default to 0; "OpticsMode.Custom0" therefore means the
// default as well. Other texts give nullopt, which the caller turns into a refusal.
std::optional<std::uint8_t> OpticsModeCode(std::string_view text) {
  if (text == kOpticsDefault) return 0;
  if (!text.starts_with(kOpticsCustom)) return std::nullopt;
  const std::int32_t number = ParseLeadingInt(text.substr(kOpticsCustom.size()));
  // The unit knows custom modes up to 10; a negative number would wrap in the byte.
  if (number < 0 || number > kMaxCustomOptics) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

// The codes mirror the table ReadInfo uses for the reply, so both must change together.
std::optional<std::uint8_t> LumConsistencyCode(std::string_view text) {
  if (text == "LumConsistentAdjust_Interval") return 0;
  if (text == "LumConsistentAdjust_Close") return 1;
  if (text == "LumConsistentAdjust_Once") return 2;
  return std::nullopt;
}

// Second and third bytes of the temperature (first byte 2) and fan-speed (first byte 1) queries.
struct ZUK3_SENSOR_ROW {
  std::int32_t id;
  std::uint8_t second;
  std::uint8_t third;
};
// Id 405 has the row 2, 1 and is queried with the bytes 02 02 01.
constexpr ZUK3_SENSOR_ROW kTemperatureRows[] = {
    {401, 1, 1}, {402, 1, 2}, {403, 1, 3}, {404, 3, 1}, {405, 2, 1}, {406, 4, 1}, {407, 4, 2}, {408, 4, 3},
    {450, 5, 1}, {451, 5, 2}, {452, 5, 3}, {453, 5, 4}, {454, 5, 5}, {455, 5, 6}, {456, 6, 1}, {457, 6, 2},
};
// Several ids deliberately resolve to the same bytes, for instance 707 and 718 both to 9, 1, so
// the bytes alone do not lead back to one id.
constexpr ZUK3_SENSOR_ROW kFanSpeedRows[] = {
    {701, 1, 1},  {702, 2, 1},  {703, 3, 1},  {704, 3, 2},  {705, 4, 1},  {706, 5, 1},  {707, 9, 1},
    {708, 10, 1}, {709, 1, 2},  {710, 1, 3},  {711, 1, 4},  {712, 1, 5},  {713, 6, 1},  {714, 12, 1},
    {715, 12, 2}, {716, 12, 3}, {717, 13, 1}, {718, 9, 1},  {719, 10, 1}, {720, 3, 1},  {721, 3, 2},
    {750, 14, 0}, {751, 14, 1}, {752, 14, 2}, {753, 14, 3},
};
constexpr std::uint8_t kTemperatureSensor = 2;
constexpr std::uint8_t kFanSensor = 1;

// An id without a row gives nullopt rather than an error, which lets QueryCubeInfo try one table
// after the other.
std::optional<CUBE_BYTES> SensorItem(std::span<const ZUK3_SENSOR_ROW> rows, std::int32_t id, ZUK3_PARAM code,
                                     std::uint8_t first) {
  for (const ZUK3_SENSOR_ROW& row : rows) {
    if (row.id == id) return BuildZuk3Item(code, std::array{first, row.second, row.third});
  }
  return std::nullopt;
}

}  // namespace

// Translates a parameter id and its text into an item in request. The returned pair tells whether
// the text was accepted; cases that call a setter and return kCubeOk do not look at its bool.
// timeoutMs is always overwritten, first with the default, then with the long value for lamp work
// mode, optics mode and light mode.
RESULT_PAIR CProjectorZUK3::SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value,
                                         bool group, CUBE_BYTES& request, std::uint32_t& timeoutMs) {
  timeoutMs = kDefaultParamTimeoutMs;
  auto refusedAs = [](bool built, std::uint32_t code) { return built ? kCubeOk : CubeResult(code); };
  // Sends the item built from a code the text gave, or refuses the text with the code.
  auto sendCoded = [&](std::optional<CUBE_BYTES> item, std::uint32_t code, std::uint32_t itemTimeout) {
    // An empty item stops before SendItem, so a refused text leaves request as it was. A false
    // from SendItem is reported with the same code as a bad text.
    return refusedAs(item && SendItem(units, group, *item, request, itemTimeout), code);
  };
  switch (paramId) {
    case 0:
      return refusedAs(SetPower(units, std::move(value), group, request), cube_code::kOnOffInvalid);
    case 1:
      return refusedAs(SetDesktop(units, std::move(value), group, request), cube_code::kValueUnknown);
    case 2:
    case 3:
      // Ids 2 and 3 become setting types 1 and 2, the same shift QueryCubeInfo applies, so a query
      // reads the setting that was written.
      SetCubeSetting(units, paramId - 1, std::move(value), group, request);
      return kCubeOk;
    case 4:
      return refusedAs(SetLampWorkMode(units, std::move(value), group, request, timeoutMs),
                       cube_code::kLampModeInvalid);
    case 5: {
      std::optional<CUBE_BYTES> item;
      // Compared as text, so "01" or "true" leaves the item empty and is refused.
      if (value == "0" || value == "1") item = BuildZuk3ItemU32(ZUK3_PARAM::kSetValue7006, value == "1" ? 1 : 0);
      return sendCoded(item, cube_code::kZeroOneInvalid, timeoutMs);
    }
    case 6: {
      // Set before the text is examined, so the caller sees the long timeout even when the mode is
      // refused.
      timeoutMs = zuk3_item::kLongTimeoutMs;
      const std::optional<std::uint8_t> mode = OpticsModeCode(value);
      std::optional<CUBE_BYTES> item;
      if (mode) item = Zuk3ByteItem(ZUK3_PARAM::kSetOpticsMode, *mode);
      return sendCoded(item, cube_code::kOpticsModeInvalid, timeoutMs);
    }
    case 7: {
      const std::optional<std::uint8_t> mode = LumConsistencyCode(value);
      std::optional<CUBE_BYTES> item;
      if (mode) item = Zuk3ByteItem(ZUK3_PARAM::kSetLumConsistency, *mode);
      return sendCoded(item, cube_code::kConsistencyInvalid, timeoutMs);
    }
    case 8:
      SendItem(units, group, Zuk3TextIntItem(ZUK3_PARAM::kSetValue6910, value), request);
      return kCubeOk;
    case 9: {
      timeoutMs = zuk3_item::kLongTimeoutMs;
      // Names not listed below keep 0, the level that reads back as LightMode_DEFAULT. No text is
      // refused here.
      std::int32_t level = 0;
      if (value == "LightMode_HIGH") level = 100;
      if (value == "LightMode_NORMAL") level = 80;
      if (value == "LightMode_SAVE") level = 60;
      // Sends the level ReadInfo kept from the last custom reading, so the light mode should be
      // queried before this name is used.
      if (value == "LightMode_CUSTOM") level = lightLevel_;
      SendItem(units, group, BuildZuk3ItemU32(ZUK3_PARAM::kSetLightMode, static_cast<std::uint32_t>(level)), request,
               timeoutMs);
      return kCubeOk;
    }
    case 11: {
      std::optional<CUBE_BYTES> item;
      if (value == "ON" || value == "OFF") {
        // The first byte is inverted: "OFF" is sent as 01 01 and "ON" as 00 01.
        item = BuildZuk3Item(ZUK3_PARAM::kSetValue6738, std::array<std::uint8_t, 2>{value == "OFF" ? std::uint8_t{1}
                                                                                                   : std::uint8_t{0},
                                                                                     1});
      }
      return sendCoded(item, cube_code::kOnOffInvalid, timeoutMs);
    }
    case 12:
      SetCubeValue(units, std::move(value), group, request);
      return kCubeOk;
    case 15:
      return refusedAs(SetDesktopSwitch(units, std::move(value), group, request), cube_code::kValueUnknown);
    case 16: {
      // Only the exact name of the automatic mode gives 0; every other text selects manual
      // switching.
      const std::uint8_t manual = value == "DoubleDesktop_AutoSwitch" ? 0 : 1;
      return sendCoded(Zuk3ByteItem(ZUK3_PARAM::kSetDoubleDesktop, manual), cube_code::kOnOffInvalid, timeoutMs);
    }
    case 28:
      SendItem(units, group, Zuk3TextByteItem(ZUK3_PARAM::kSetValue7114, value), request);
      return kCubeOk;
    case 29:
      // The text is ignored; this id works as a command with a fixed 0 byte.
      SendItem(units, group, Zuk3ByteItem(ZUK3_PARAM::kSetValue7126, 0), request);
      return kCubeOk;
    default:
      return CubeResult(cube_code::kCannotSet);
  }
}

// Accepts exactly "ON" or "OFF" and leaves request alone otherwise. Single units go through
// SendItem like other parameters, while a group gets a dedicated power frame holding one copy of
// the item per unit.
bool CProjectorZUK3::SetPower(const CUBE_UNIT_LIST& units, std::string onOff, bool group, CUBE_BYTES& request) {
  if (onOff != "ON" && onOff != "OFF") return false;
  const bool on = onOff == "ON";
  CUBE_BYTES data;
  // On the wire 0 switches on and 1 switches off, the reverse of the power reading, where 1 means
  // "ON". A zero word follows, making eight data bytes.
  AppendLe32(data, on ? 0 : 1);
  AppendLe32(data, 0);
  const CUBE_BYTES item = BuildZuk3Item(ZUK3_PARAM::kSetPower, data);
  if (!group) return SendItem(units, false, item, request);
  CUBE_ITEM_MAP items;
  // Keyed by unit address, so a unit listed twice gets a single item.
  for (const std::uint16_t unit : units) items[unit] = item;
  BuildPowerFrame(SystemId(), on ? hestra_frame::kPowerOnWord : hestra_frame::kPowerOffWord, items, request);
  return true;
}

bool CProjectorZUK3::SetDesktop(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) {
  const std::optional<std::uint32_t> code = DesktopCodeByName(value);
  // An unknown name ends the expression before SendItem and the dereference of code.
  return code && SendItem(units, group, BuildZuk3ItemU32(ZUK3_PARAM::kDesktop, *code), request);
}

bool CProjectorZUK3::SetDesktopSwitch(const CUBE_UNIT_LIST& units, std::string value, bool group,
                                      CUBE_BYTES& request) {
  // Uses the same wire parameter as SetDesktop, so either call overrides the other's choice. Any
  // text but "1" selects code 0.
  const std::uint32_t code = value == "1" ? kDesktopBackCode : 0;
  return SendItem(units, group, BuildZuk3ItemU32(ZUK3_PARAM::kDesktop, code), request);
}

bool CProjectorZUK3::SetCubeSetting(const CUBE_UNIT_LIST& units, std::int32_t settingType, std::string value,
                                    bool group, CUBE_BYTES& request) {
  // The selector comes before the value: type 2 with "50" gives 08 01 02 32 00 00 00.
  CUBE_BYTES data = Zuk3SettingSelector(settingType);
  AppendLe32(data, static_cast<std::uint32_t>(ParseLeadingInt(value)));
  return SendItem(units, group, BuildZuk3Item(ZUK3_PARAM::kSetCubeSetting, data), request);
}

bool CProjectorZUK3::SetCubeValue(const CUBE_UNIT_LIST& units, std::string value, bool group, CUBE_BYTES& request) {
  return SendItem(units, group, Zuk3TextByteItem(ZUK3_PARAM::kSetCubeValue, value), request);
}

bool CProjectorZUK3::SetLampWorkMode(const CUBE_UNIT_LIST& units, std::string mode, bool group, CUBE_BYTES& request,
                                     std::uint32_t& timeoutMs) {
  // Written here as well because this method may be called without SetCubeParam, which otherwise
  // supplies the timeout.
  timeoutMs = zuk3_item::kLongTimeoutMs;
  // Any text other than the names of A and B is sent as 3, the code for both lamps, so a misspelt
  // mode is not refused.
  const std::uint8_t code = mode == "LampWorkMode_A" ? 1 : mode == "LampWorkMode_B" ? 2 : 3;
  return SendItem(units, group, Zuk3ByteItem(ZUK3_PARAM::kSetLampWorkMode, code), request, timeoutMs);
}

bool CProjectorZUK3::QueryPower(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) {
  return SendItem(units, group, BuildZuk3Item(ZUK3_PARAM::kPower), request);
}

bool CProjectorZUK3::QueryDesktop(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) {
  return SendItem(units, group, BuildZuk3Item(ZUK3_PARAM::kDesktopQuery), request);
}

bool CProjectorZUK3::QueryDesktop2(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) {
  return QueryDesktop(units, group, request);
}

bool CProjectorZUK3::QueryCubeSetting(const CUBE_UNIT_LIST& units, bool group, std::int32_t settingType,
                                      CUBE_BYTES& request) {
  // The selector is the whole data here; with a value behind it, the same bytes form the request
  // of SetCubeSetting.
  return SendItem(units, group, BuildZuk3Item(ZUK3_PARAM::kCubeSetting, Zuk3SettingSelector(settingType)), request);
}

bool CProjectorZUK3::QueryCubeValue(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) {
  return SendItem(units, group, BuildZuk3Item(ZUK3_PARAM::kCubeValue), request);
}

bool CProjectorZUK3::QueryLampWorkMode(const CUBE_UNIT_LIST& units, bool group, CUBE_BYTES& request) {
  return SendItem(units, group, BuildZuk3Item(ZUK3_PARAM::kLampWorkMode), request);
}

bool CProjectorZUK3::QueryServiceCode1(const CUBE_UNIT_LIST& units, bool group, std::int32_t value,
                                       CUBE_BYTES& request) {
  // The value says which version is wanted and is not an id: QueryCubeInfo passes 1, 3 or 5.
  return SendItem(units, group, BuildZuk3ItemU32(ZUK3_PARAM::kSoftwareVersion, static_cast<std::uint32_t>(value)),
                  request);
}

bool CProjectorZUK3::QueryServiceCode2(const CUBE_UNIT_LIST& units, bool group, std::int32_t value,
                                       CUBE_BYTES& request) {
  return SendItem(units, group, BuildZuk3ItemU32(ZUK3_PARAM::kBoardType, static_cast<std::uint32_t>(value)), request);
}

bool CProjectorZUK3::QueryServiceCode3(const CUBE_UNIT_LIST& units, bool group, std::int32_t value,
                                       CUBE_BYTES& request) {
  return SendItem(units, group, BuildZuk3ItemU32(ZUK3_PARAM::kVersionText, static_cast<std::uint32_t>(value)),
                  request);
}

// Finds the query for an info id: single ids in the switch, then the contiguous ranges, then the
// sensor tables. Only an id found nowhere is refused, with kCannotQuery; the bool of SendItem is
// not passed on. The same id must be given to the reading later, since ReadInfo needs it to tell
// apart items with one code.
RESULT_PAIR CProjectorZUK3::QueryCubeInfo(std::int32_t id, const CUBE_UNIT_LIST& units, bool group,
                                          CUBE_BYTES& request) {
  auto within = [id](std::int32_t first, std::int32_t last) { return id >= first && id <= last; };
  // data is only viewed during the call, so passing a temporary array or selector is fine:
  // BuildZuk3Item copies the bytes before it ends.
  auto query = [&](ZUK3_PARAM code, std::span<const std::uint8_t> data = {}) {
    SendItem(units, group, BuildZuk3Item(code, data), request);
    return kCubeOk;
  };
  switch (id) {
    case 0: QueryPower(units, group, request); return kCubeOk;
    case 1:
    // Both ids send the same query; the difference is made when ReadInfo turns the reply into a
    // name or into "0" or "1".
    case 15: QueryDesktop(units, group, request); return kCubeOk;
    case 2:
    case 3: QueryCubeSetting(units, group, id - 1, request); return kCubeOk;
    case 4: QueryLampWorkMode(units, group, request); return kCubeOk;
    case 5: return query(ZUK3_PARAM::kValue7008);
    case 6: return query(ZUK3_PARAM::kOpticsMode);
    case 7: return query(ZUK3_PARAM::kLumConsistency);
    case 8: return query(ZUK3_PARAM::kValue6912);
    case 9: return query(ZUK3_PARAM::kLightMode);
    case 10: return query(ZUK3_PARAM::kText16);
    case 12: QueryCubeValue(units, group, request); return kCubeOk;
    case 16: return query(ZUK3_PARAM::kDoubleDesktop);
    case 28: return query(ZUK3_PARAM::kValue7116);
    case 501:
    // The index counts from zero: 501 asks for 0, 502 for 1.
    case 502: return query(ZUK3_PARAM::kState, std::array{static_cast<std::uint8_t>(id - 501)});
    case 601:
    case 602: return query(ZUK3_PARAM::kFanState, std::array{static_cast<std::uint8_t>(id - 601)});
    case 603:
    // Ids 603 and 609 ask for the same byte 0, as 604 and 610 do for 1, and stateByte accepts all
    // four.
    case 609: return query(ZUK3_PARAM::kFanState2, std::array<std::uint8_t, 1>{0});
    case 604:
    case 610: return query(ZUK3_PARAM::kFanState2, std::array<std::uint8_t, 1>{1});
    case 801:
    // Ids 801 and 802 give the selectors 08 01 01 and 08 01 02.
    case 802: return query(ZUK3_PARAM::kHours, Zuk3SettingSelector(id - 800));
    case 803: return query(ZUK3_PARAM::kEngineHours);
    case 901:
      query(ZUK3_PARAM::kPump, Zuk3SettingSelector(1));
      return query(ZUK3_PARAM::kValue7116);
    default: break;
  }
  if (within(74, 84)) {
    // Always for one unit, whatever the group flag.
    AppendBytes(request, Zuk3ByteItem(ZUK3_PARAM::kText40, static_cast<std::uint8_t>(id - 74)));
    return kCubeOk;
  }
  if (within(101, 103)) {
    // Only odd selectors are used: 101 gives 1, 102 gives 3, 103 gives 5.
    QueryServiceCode1(units, group, 1 + 2 * (id - 101), request);
    return kCubeOk;
  }
  if (within(201, 203)) {
    QueryServiceCode3(units, group, id - 201, request);
    return kCubeOk;
  }
  if (within(301, 304)) {
    // Ids 301 to 304 ask for boards 0 to 3; the offset differs from the version query above, so
    // the two cannot share a formula.
    QueryServiceCode2(units, group, id - 301, request);
    return kCubeOk;
  }
  // The id ranges of the two tables do not overlap, so the order of the lookups does not matter.
  // Id 750 is found in the second and sent as 01 0E 00.
  std::optional<CUBE_BYTES> sensor = SensorItem(kTemperatureRows, id, ZUK3_PARAM::kTemperature, kTemperatureSensor);
  if (!sensor) sensor = SensorItem(kFanSpeedRows, id, ZUK3_PARAM::kFanSpeed, kFanSensor);
  if (!sensor) return CubeResult(cube_code::kCannotQuery);
  SendItem(units, group, *sensor, request);
  return kCubeOk;
}
