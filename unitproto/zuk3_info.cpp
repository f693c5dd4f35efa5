// The readings of the third-generation line: reply payloads to texts, the versions and board types a unit
// reports, and the processing-board generation that follows from them.
#include "core/result_item.h"
#include "unitproto/cube_results.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/zuk3_projector.h"

namespace {

constexpr std::size_t kShortBoardType = 16;
constexpr std::size_t kLongBoardType = 32;
// ReadZuk3Data accepts only this exact data length, so the slice of bytes 2 to 17 that ReadInfo
// takes as text stays inside the data.
constexpr std::size_t kText16Length = 33;
constexpr std::size_t kText16First = 2;
constexpr std::size_t kText16Chars = 16;
constexpr std::size_t kText40Length = 40;

struct ZUK3_WORD_ROW {
  std::uint32_t value;
  std::string_view text;
};

// The text of a byte or word from its table; nullopt for a value without one.
std::optional<std::string> Zuk3WordText(std::span<const ZUK3_WORD_ROW> rows, std::uint32_t value) {
  for (const ZUK3_WORD_ROW& row : rows) {
    if (row.value == value) return std::string(row.text);
  }
  return std::nullopt;
}

constexpr ZUK3_WORD_ROW kPowerWords[] = {{1, "ON"}, {0, "OFF"}};
// Codes 1 to 3 as SetLampWorkMode sends them. A reply of 0 has no row and is refused with
// kLampModeInvalid.
constexpr ZUK3_WORD_ROW kLampWords[] = {{1, "LampWorkMode_A"}, {2, "LampWorkMode_B"}, {3, "LampWorkMode_AB"}};
constexpr ZUK3_WORD_ROW kLumWords[] = {
    {0, "LumConsistentAdjust_Interval"}, {1, "LumConsistentAdjust_Close"}, {2, "LumConsistentAdjust_Once"}};
// The levels SetCubeParam sends for the same names. Unlike the other tables, a value without a row
// is not an error here but a custom level.
constexpr ZUK3_WORD_ROW kLightWords[] = {
    {0, "LightMode_DEFAULT"}, {60, "LightMode_SAVE"}, {80, "LightMode_NORMAL"}, {100, "LightMode_HIGH"}};
constexpr ZUK3_WORD_ROW kDoubleDesktopWords[] = {{0, "DoubleDesktop_AutoSwitch"}, {1, "DoubleDesktop_ManualSwitch"}};
constexpr ZUK3_WORD_ROW kZeroOneWords[] = {{0, "0"}, {1, "1"}};

constexpr std::uint32_t kDesktopCountsAsBack = 16;
constexpr std::int32_t kMaxOpticsMode = 10;

// The wire word is unsigned, but the reading may be negative: 0xFFFFFFFF becomes "-1".
std::string Zuk3Signed(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

}  // namespace

// Entry point for one payload. An empty payload fails before text and extra are touched; otherwise
// extra is emptied and ReadInfo decides the rest.
bool CProjectorZUK3::GetCubeInfo(std::uint16_t paramCode, std::span<const std::uint8_t> payload,
                                 std::int32_t paramId, RESULT_PAIR& result, std::string& text,
                                 CUBE_TEXT_PAIR_LIST& extra) {
  if (payload.empty()) {
    result = CubeResult(cube_code::kItemNotFound);
    return false;
  }
  // Set beforehand for codes the switch in ReadInfo has no case for: there the return value is
  // true while result keeps kCodeNotRead. Callers must therefore judge by result, not by the bool.
  result = CubeResult(cube_code::kCodeNotRead);
  extra.clear();
  return ReadInfo(paramCode, payload, paramId, result, text);
}

// The parameter code selects how the payload is read; id only tells apart items that share a code.
// Each case sets result through one of the ReadZuk3 readers, which check reply code, unit status
// and exact length before a value is used.
bool CProjectorZUK3::ReadInfo(std::uint16_t code, std::span<const std::uint8_t> payload, std::int32_t id,
                              RESULT_PAIR& result, std::string& text) {
  std::uint8_t byte = 0;
  std::uint32_t word = 0;
  // Reads one byte or one word, then its text from the table; a value outside the table fails with the code.
  auto byTable = [&](bool wide, std::span<const ZUK3_WORD_ROW> rows, std::uint32_t refusal) {
    // The width must match the reply, since a one-byte reading refuses four data bytes and the
    // reverse.
    result = wide ? ReadZuk3U32(code, payload, word) : ReadZuk3Byte(code, payload, byte);
    if (result.Failed()) return false;
    const std::optional<std::string> found = Zuk3WordText(rows, wide ? word : byte);
    if (!found) {
      result = CubeResult(refusal);
      return false;
    }
    text = *found;
    return true;
  };
  // unitText is an index into the localized texts, appended directly to the number; a negative
  // index leaves the number bare.
  auto wordWithUnit = [&](int unitText) {
    result = ReadZuk3U32(code, payload, word);
    if (result.Failed()) return false;
    text = Zuk3Signed(word);
    if (unitText >= 0) text += GetLocalizedCubeText(unitText);
    return true;
  };
  // A state byte read by id: the text is set even when the reading failed.
  auto stateByte = [&](bool idMatches, const char* setText, const char* clearText) {
    // On a failed reading byte is still 0, so a matching id yields clearText together with a false
    // return. With another id the text is empty even when the reading succeeds.
    result = ReadZuk3Byte(code, payload, byte);
    text = idMatches ? (byte != 0 ? setText : clearText) : "";
    return result.Succeeded();
  };
  switch (static_cast<ZUK3_PARAM>(code)) {
    case ZUK3_PARAM::kSoftwareVersion:
      return GetSoftwareVersion(code, id, payload, result, text);
    case ZUK3_PARAM::kVersionText:
      return GetVersionText(code, id, payload, result, text);
    case ZUK3_PARAM::kBoardType:
      return GetBoardType(code, id, payload, result, text);
    case ZUK3_PARAM::kPower:
      return byTable(false, kPowerWords, cube_code::kOnOffInvalid);
    case ZUK3_PARAM::kDesktopQuery: {
      result = ReadZuk3U32(code, payload, word);
      if (result.Failed()) return false;
      // Id 15 asks only which side is shown: word 15 gives "0", word 16 gives "1". Other ids get
      // the desktop's name for the same word.
      const bool back = word >= kDesktopCountsAsBack;
      text = id == 15 ? (back ? "1" : "0") : std::string(DesktopNameByCode(word));
      return true;
    }
    case ZUK3_PARAM::kLampWorkMode:
      return byTable(false, kLampWords, cube_code::kLampModeInvalid);
    case ZUK3_PARAM::kOpticsMode:
      result = ReadZuk3Byte(code, payload, byte);
      if (result.Failed()) return false;
      if (byte > kMaxOpticsMode) {
        result = CubeResult(cube_code::kOpticsModeInvalid);
        return false;
      }
      // The same texts OpticsModeCode accepts, so a reading can be passed back to the setter: 3
      // gives "OpticsMode.Custom3".
      text = byte == 0 ? "OpticsMode.Default" : "OpticsMode.Custom" + std::to_string(byte);
      return true;
    case ZUK3_PARAM::kLumConsistency:
      return byTable(false, kLumWords, cube_code::kConsistencyInvalid);
    case ZUK3_PARAM::kLightMode:
      result = ReadZuk3U32(code, payload, word);
      if (result.Failed()) return false;
      if (const std::optional<std::string> named = Zuk3WordText(kLightWords, word)) {
        text = *named;
      } else {
        text = "LightMode_CUSTOM";
        // A reading with a side effect: level 70 is reported as LightMode_CUSTOM and kept, and
        // SetCubeParam sends 70 when that name is set later. The member is one per object, so with
        // several units the last custom level read stays.
        lightLevel_ = static_cast<std::int32_t>(word);
      }
      return true;
    case ZUK3_PARAM::kDoubleDesktop:
      return byTable(false, kDoubleDesktopWords, cube_code::kDoubleDesktopInvalid);
    case ZUK3_PARAM::kValue7008:
      return byTable(true, kZeroOneWords, cube_code::kZeroOneInvalid);
    case ZUK3_PARAM::kCubeValue:
    case ZUK3_PARAM::kValue7116:
      result = ReadZuk3Byte(code, payload, byte);
      if (result.Failed()) return false;
      text = std::to_string(byte);
      return true;
    case ZUK3_PARAM::kTemperature:
      return wordWithUnit(1);
    case ZUK3_PARAM::kFanSpeed:
      return wordWithUnit(0);
    case ZUK3_PARAM::kHours:
    case ZUK3_PARAM::kEngineHours:
      return wordWithUnit(2);
    case ZUK3_PARAM::kCubeSetting:
    case ZUK3_PARAM::kValue6912:
      return wordWithUnit(-1);
    case ZUK3_PARAM::kText16: {
      std::span<const std::uint8_t> data;
      result = ReadZuk3Data(code, payload, kText16Length, data);
      if (result.Failed()) return false;
      text = LegacyBytesText(data.subspan(kText16First, kText16Chars));
      return true;
    }
    case ZUK3_PARAM::kText40: {
      std::span<const std::uint8_t> data;
      result = ReadZuk3Data(code, payload, kText40Length, data);
      if (result.Failed()) return false;
      text = LegacyBytesText(data);
      // Replaces the reader's pair, which carries the unit status, with the plain success value.
      result = kCubeOk;
      return true;
    }
    case ZUK3_PARAM::kState:
      // A set byte means normal here, whereas in the fan cases below a set byte means a fault.
      // Keep the order of the two texts when adding ids.
      return stateByte(id == 501 || id == 502, "NORMAL", "UNNORMAL");
    case ZUK3_PARAM::kFanState:
    case ZUK3_PARAM::kFanState2:
      return stateByte((id >= 601 && id <= 604) || id == 609 || id == 610, "FAN_UNNORMAL", "NORMAL");
    case ZUK3_PARAM::kPump:
      return stateByte(id == 901, "PULP_OPEN", "PULP_CLOSE");
    default:
      return true;
  }
}

// Reads exactly three bytes as a version. Ids 101 and 102 are also remembered, as the main and
// processing versions: GetBoardType chooses its expected length by the first,
// RefreshBoardGeneration compares the second. Any other id only gets the text.
bool CProjectorZUK3::GetSoftwareVersion(std::uint16_t paramCode, std::int32_t paramId,
                                        std::span<const std::uint8_t> payload, RESULT_PAIR& result,
                                        std::string& text) {
  std::span<const std::uint8_t> data;
  result = ReadZuk3Data(paramCode, payload, 3, data);
  if (result.Failed()) return false;
  const CUBE_VERSION_BYTES version{data[0], data[1], data[2]};
  text = FormatVersionText(version);
  if (paramId == 101) {
    SetMainVersion(version);
    MutableInfo()[unit_info_key::kSoftwareVersionMainMcu] = text;
  } else if (paramId == 102) {
    SetProcVersion(version);
    MutableInfo()[unit_info_key::kSoftwareVersionProcMcu] = text;
  }
  return true;
}

bool CProjectorZUK3::GetVersionText(std::uint16_t paramCode, std::int32_t, std::span<const std::uint8_t> payload,
                                    RESULT_PAIR& result, std::string& text) {
  std::span<const std::uint8_t> data;
  result = ReadZuk3Data(paramCode, payload, 2, data);
  if (result.Failed()) return false;
  // The first byte is taken as a character and the second as a number padded to two digits: bytes
  // 0x42 and 5 give "B.05", 0x42 and 12 give "B.12".
  text = LegacyBytesText(data.first(1)) + "." + (data[1] < 10 ? "0" : "") + std::to_string(data[1]);
  return true;
}

bool CProjectorZUK3::GetBoardType(std::uint16_t paramCode, std::int32_t paramId,
                                  std::span<const std::uint8_t> payload, RESULT_PAIR& result, std::string& text) {
  // Main MCU firmware 1.0.0 to 1.0.7 reports 16 bytes, later firmware 32; the version is in text order,
  // from the unit's resource or as the unit last reported it.
  const CUBE_VERSION_BYTES& main = MainVersion();
  // Version 1.0.7 expects 16 bytes and 1.0.8 expects 32. The length must match exactly, so an
  // outdated main version makes the reading fail; id 101 should be read first after a firmware
  // change.
  const bool shortType = main[0] == 1 && main[1] == 0 && main[2] <= 7;
  std::span<const std::uint8_t> data;
  result = ReadZuk3Data(paramCode, payload, shortType ? kShortBoardType : kLongBoardType, data);
  if (result.Failed()) return false;
  text = LegacyBytesText(data);
  // Ids 301, 302 and 304 are stored under their own keys; 302 also becomes the type
  // RefreshBoardGeneration compares. Any other id only returns the text.
  if (paramId == 301) {
    MutableInfo()[unit_info_key::kBoardTypeMain] = text;
  } else if (paramId == 304) {
    MutableInfo()["BoardType_Engine"] = text;
  } else if (paramId == 302) {
    MutableInfo()[unit_info_key::kBoardTypeProc] = text;
    SetProcBoardType(text);
  }
  return true;
}

// Turns each unit's reply into one result item, failed or not, while request.answers holds texts
// of successful readings only, keyed by position. Results are appended to what the list already
// has. A reply too short to parse throws out of the loop, so later units then get no item.
bool CProjectorZUK3::QueryStatus(const CUBE_UNIT_REPLY_MAP& replies, std::int32_t paramId, std::uint16_t paramCode,
                                 CUBE_INFO_REQUEST& request, RESULT_LIST& results) {
  request.answers.clear();
  for (const auto& [address, bytes] : replies) {
    RESULT_ITEM item;
    // Undoes Zuk3UnitAddress: address 1203 is row 12, column 3.
    item.target = FormatCubePosition(address / 100u, address % 100u);
    item.targettype = cube_module::kUnitResourceType;
    const ZUK3_REPLY_ITEM reply = ReadZuk3ReplyItem(bytes);
    // The status must be tested before whole: with a nonzero status the reader returns early and
    // leaves whole at true with an empty payload.
    if (reply.status != 0) {
      item.result = {reply.status, cube_module::kService};
    } else if (!reply.whole) {
      item.result = CubeResult(cube_code::kReplyTooShort);
    } else {
      std::string text;
      CUBE_TEXT_PAIR_LIST extra;
      // The bool is ignored on purpose of the next line: a code without a reading returns true but
      // leaves a failed result.
      GetCubeInfo(paramCode, reply.payload, paramId, item.result, text, extra);
      if (item.result.Succeeded()) request.answers[item.target] = text;
    }
    results.push_back(item);
  }
  return true;
}

// Derives the generation from the processing board's type and version, so both must be up to date
// before the call. Types are compared whole, which keeps "GH60PA09II" apart from "GH60PA09". An
// unlisted type leaves the previous generation in place.
void CProjectorZUK3::RefreshBoardGeneration() {
  const std::string& type = ProcBoardType();
  const CUBE_VERSION_BYTES& version = ProcVersion();
  // Early means below 2.10, compared number by number: 1.99 and 2.9 are early, 2.10 is not. Only
  // the first two board types depend on it.
  const bool early = version[0] < 2 || (version[0] == 2 && version[1] < 10);
  if (type == "GH60PA07") {
    boardGeneration_ = early ? 0 : 1;
  } else if (type == "GH60PA09") {
    boardGeneration_ = early ? 0 : 2;
  } else if (type == "GH60LUK7") {
    boardGeneration_ = 3;
  } else if (type == "GH60PA09II") {
    boardGeneration_ = 4;
  } else if (type == "GH60BOZ09") {
    boardGeneration_ = 5;
  }
}
