// The parsers of the LCD line's replies.
#include <optional>

#include "unitproto/cube_results.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/projector_host.h"
#include "unitproto/qeb_lcd_projector.h"

namespace {

// The panelOrSignal argument that selects the panel; other values mean the signal. The packet's
// own flag runs the other way, 1 for the panel and 0 for the signal.
constexpr std::int32_t kQebPanelChoice = 0;

// Parameter id -> the key its answer is filed under.
struct QEB_ID_KEY {
  std::int32_t id;
  std::string_view key;
};
// QebReport finds the caller's answer by comparing these keys with the ones the parsers emit, so
// both spellings must match to the letter ("FanSatus" included). Gamma ids are computed in
// QebKeyOfId, and ids 30 and 908 are answered by ParseLcdParam without a key.
constexpr QEB_ID_KEY kQebIdKeys[] = {
    {31, "LCD_WHITEBALANCE"},
    {32, "LCD_WHITEBALANCE_GAIN_R"},
    {33, "LCD_WHITEBALANCE_GAIN_G"},
    {34, "LCD_WHITEBALANCE_GAIN_B"},
    {35, "LCD_WHITEBALANCE_OFFSET_R"},
    {36, "LCD_WHITEBALANCE_OFFSET_G"},
    {37, "LCD_WHITEBALANCE_OFFSET_B"},
    {38, "LCD_BLACKSCREEN_OFFSET_R"},
    {39, "LCD_BLACKSCREEN_OFFSET_G"},
    {40, "LCD_BLACKSCREEN_OFFSET_B"},
    {41, "LCD_ANTIAGING"},
    {42, "LCD_ANTIAGING_WORKMODE"},
    {43, "LCD_ANTIAGING_INTERVAL"},
    {44, "LCD_GAMMA_SELECT"},
    {101, "softwareVersion_MainMCU"},
    {104, "softwareVersion_PW338"},
    {105, "softwareVersion_PCB"},
    {106, "softwareVersion_FPGA"},
    {302, "BoardType_Proc"},
    {405, "Temperature_Room"},
    {605, "FanStatus_System1"},
    {606, "FanStatus_System2"},
    {607, "FanStatus_System3"},
    {608, "FanStatus_System4"},
    {709, "FanSpeed_System1"},
    {710, "FanSpeed_System2"},
    {711, "FanSpeed_System3"},
    {712, "FanSpeed_System4"},
    {803, "WorkTime_Engine"},
    {902, "TemperatureValue_ROOM"},
    {903, "TemperatureSatus_ROOM"},
    {904, "FanSatus"},
    {905, "PW338CommStatus"},
    {906, "FPGACommStatus"},
    {907, "WorkTime"},
    {909, "OSD_PanelSel"},
    {910, "OSD_Backlight"},
    {911, "OSD_MCUVer"},
    {912, "OSD_FPGAVer"},
    {913, "OSD_PCBVer"},
    {914, "OSD_RunningTime"},
    {915, "OSD_PW338Ver"},
    {917, "DigitTube"},
};

// Empty for an id without a key, which QebReport takes as "no own value".
std::string QebKeyOfId(std::int32_t id) {
  if (id >= qeb_frame::kFirstGammaId && id <= qeb_frame::kLastGammaId) {
    return QebGammaKey(QebGammaPoint(id), QebGammaColour(id));
  }
  for (const QEB_ID_KEY& row : kQebIdKeys) {
    if (row.id == id) return std::string(row.key);
  }
  return {};
}

// Adds the pairs to extra and answers the id's own value, when one of them is it.
void QebReport(const CUBE_TEXT_PAIR_LIST& pairs, std::int32_t id, std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  // One reply usually answers several ids, so the whole set goes to extra while text gets just the
  // requested one. When no pair matches, text keeps what the caller had in it.
  const std::string key = QebKeyOfId(id);
  for (const auto& pair : pairs) {
    extra.push_back(pair);
    if (!key.empty() && pair.first == key) text = pair.second;
  }
}

const char* QebNormalIf(bool normal) { return normal ? "NORMAL" : "UNNORMAL"; }

// Reads three bytes without a check, so the pointer must have that many behind it.
CUBE_VERSION_BYTES QebVersionAt(const std::uint8_t* bytes) { return {bytes[0], bytes[1], bytes[2]}; }

std::string QebVersionHex(const std::uint8_t* bytes) {
  std::string text;
  FormatVersionHex(QebVersionAt(bytes), text);
  return text;
}

std::string QebVersionChars(const std::uint8_t* bytes) {
  std::string text;
  AppendVersionChars(QebVersionAt(bytes), text);
  return text;
}

// Takes the high byte first, while the replies carry the low byte first; callers therefore pass
// descending indexes such as p[7], p[6], p[5]. A high byte of 0 makes it a 16-bit read.
std::uint32_t QebBe24(std::uint8_t high, std::uint8_t middle, std::uint8_t low) {
  return (std::uint32_t{high} << 16) | (std::uint32_t{middle} << 8) | low;
}

// unitText is an index of the localized texts: the callers pass 0 for fan speed, 1 for temperature
// and 2 for working time.
std::string QebWithUnit(std::uint32_t value, int unitText) { return std::to_string(value) + GetLocalizedCubeText(unitText); }

}  // namespace

bool CProjectorQEBLCD::ParsePower(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) {
  std::uint8_t payload[2] = {};
  result = ReadReply(reply, payload);
  if (result.Failed()) return false;
  // Only bit 0 counts, so a byte of 2 still reads as "ON".
  text = (payload[1] & 1) ? "OFF" : "ON";
  return true;
}

bool CProjectorQEBLCD::ParseCubeValue13(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) {
  std::uint8_t payload[2] = {};
  result = ReadReply(reply, payload);
  if (result.Failed()) return false;
  text = std::to_string(payload[1]);
  return true;
}

bool CProjectorQEBLCD::ParseModelCode(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) {
  std::uint8_t payload[2] = {};
  result = ReadReply(reply, payload);
  if (result.Failed()) return false;
  // The host owns the model list. A code it does not know turns a well-read reply into a failure,
  // so the success that ReadReply left in result has to be replaced.
  const std::optional<std::string> model = Host().FindLcdModelByCode(payload[1]);
  if (!model) {
    result = CubeResult(cube_code::kAnswerUnknown);
    return false;
  }
  text = *model;
  return true;
}

// Adds caching to ParseModelCode: the model name is stored in the unit's information only after a
// successful parse, so a bad reply leaves the earlier entry as it was.
bool CProjectorQEBLCD::GetModel(std::span<const std::uint8_t> reply, RESULT_PAIR& result, std::string& text) {
  if (!ParseModelCode(reply, result, text)) return false;
  MutableInfo()[unit_info_key::kBoardTypeCube] = text;
  return true;
}

bool CProjectorQEBLCD::ParseDesktopPattern(std::span<const std::uint8_t> reply, RESULT_PAIR& result,
                                           std::string& text) {
  std::uint8_t payload[2] = {};
  result = ReadReply(reply, payload);
  if (result.Failed()) return false;
  // A pattern code without a name fails with kValueUnknown, not the kAnswerUnknown that
  // ParseModelCode uses.
  const std::optional<std::string_view> name = LcdPatternNameByCode(payload[1]);
  if (!name) {
    result = CubeResult(cube_code::kValueUnknown);
    return false;
  }
  text = std::string(*name);
  return true;
}

// One reply holds the three colour values and the mode. colourIndex picks what goes to text: 0 the
// mode name, 1..3 R, G or B; another index succeeds and leaves text alone. The pairs go to extra
// before the mode is judged, so extra can hold the colours even when the call returns false.
bool CProjectorQEBLCD::ParseColorTemp(std::span<const std::uint8_t> reply, std::int32_t colourIndex,
                                      std::int32_t panelOrSignal, RESULT_PAIR& result, std::string& text,
                                      CUBE_TEXT_PAIR_LIST& extra) {
  std::uint8_t p[9] = {};
  result = ReadReply(reply, p);
  if (result.Failed()) return false;
  const bool panel = panelOrSignal == kQebPanelChoice;
  const std::string prefix = panel ? "LCDPANEL_COLORTEMP" : "LCDSIGNAL_COLORTEMP";
  // Each colour is 16 bits, low byte first: p[1] = 0x2C and p[2] = 0x01 give 300.
  const std::string colours[3] = {std::to_string(p[1] | (p[2] << 8)), std::to_string(p[3] | (p[4] << 8)),
                                  std::to_string(p[5] | (p[6] << 8))};
  extra.emplace_back(prefix + "_R", colours[0]);
  extra.emplace_back(prefix + "_G", colours[1]);
  extra.emplace_back(prefix + "_B", colours[2]);
  // The panel and the signal have separate mode names, so the same code must be looked up in the
  // matching variant.
  const auto mode = ColorTempNameByCode(p[8], panel ? COLOR_TEMP_VARIANT::kPanel : COLOR_TEMP_VARIANT::kSignal);
  if (mode) extra.emplace_back(prefix, std::string(*mode));
  if (colourIndex == 0) {
    // An unknown mode is an error only when the mode itself was asked for; a colour query still
    // succeeds, without the mode pair.
    if (!mode) {
      result = CubeResult(cube_code::kAnswerAboveThree);
      return false;
    }
    text = std::string(*mode);
  } else if (colourIndex >= 1 && colourIndex <= 3) {
    text = colours[colourIndex - 1];
  }
  return true;
}

// The id range selects the reply layout, and each branch collects its pairs locally. They reach
// extra only through QebReport at the end, so a failure on the way leaves extra and text
// untouched. The returned value is the same as the one stored in result.
RESULT_PAIR CProjectorQEBLCD::ParseLcdParam(std::span<const std::uint8_t> reply, std::int32_t id, RESULT_PAIR& result,
                                            std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  auto within = [id](std::int32_t first, std::int32_t last) { return id >= first && id <= last; };
  auto fail = [&result](RESULT_PAIR code) { return result = code; };
  std::uint8_t p[9] = {};
  // The payload bytes 0..count-1 of the (first) reply.
  auto read = [&](std::span<const std::uint8_t> from, std::size_t count) {
    // count must not exceed the nine bytes of p. Each call writes from p[0] again, so values of
    // one reply must be used before the next is read.
    result = ReadReply(from, std::span(p, count));
    return result.Succeeded();
  };
  CUBE_TEXT_PAIR_LIST pairs;
  // These two ids have a single value and no key, so they skip QebReport and add nothing to extra.
  if (id == 30 || id == 908) {
    if (!read(reply, 2)) return result;
    text = std::to_string(p[1]);
    return result;
  }
  if (within(31, 37)) {
    if (!read(reply, 8)) return result;
    pairs.emplace_back("LCD_WHITEBALANCE", p[1] != 0 ? "LCD_WHITEBALANCE_Manual" : "LCD_WHITEBALANCE_auto");
    // Ids 32..37 follow the payload order, gains R, G, B and then offsets R, G, B: i = 3 gives id
    // 35, LCD_WHITEBALANCE_OFFSET_R, from p[5].
    for (std::int32_t i = 0; i < 6; ++i) pairs.emplace_back(QebKeyOfId(32 + i), std::to_string(p[2 + i]));
  } else if (within(38, 40)) {
    if (!read(reply, 4)) return result;
    for (std::int32_t i = 0; i < 3; ++i) pairs.emplace_back(QebKeyOfId(38 + i), std::to_string(p[1 + i]));
  } else if (within(41, 43)) {
    if (!read(reply, 3)) return result;
    pairs.emplace_back("LCD_ANTIAGING", p[1] != 0 ? "LCD_ANTIAGING_OPEN" : "LCD_ANTIAGING_CLOSE");
    pairs.emplace_back("LCD_ANTIAGING_WORKMODE",
                       p[2] != 0 ? "LCD_ANTIAGING_WORKMODE_OSD" : "LCD_ANTIAGING_WORKMODE_SIGNAL");
    // The interval is not taken from this reply; the three bytes read cover just the switch and
    // the work mode.
    pairs.emplace_back("LCD_ANTIAGING_INTERVAL", LcdAntiAgingIntervalText());
  } else if (id == 44) {
    if (!read(reply, 2)) return result;
    pairs.emplace_back("LCD_GAMMA_SELECT", p[1] != 0 ? "LCD_GAMMA_CUSTOM" : "LCD_GAMMA_DEFAULT");
  } else if (within(qeb_frame::kFirstGammaId, qeb_frame::kLastGammaId)) {
    if (!read(reply, 5)) return result;
    // The point number comes from the device and indexes the level table in QebGammaKey, so it
    // must be checked first. The keys follow this number, not the id: text is set only when the
    // reply is about the point the id asks for.
    if (p[1] >= qeb_frame::kGammaPointCount) return fail(CubeResult(cube_code::kAnswerUnknown));
    for (std::int32_t colour = 0; colour < 3; ++colour) {
      pairs.emplace_back(QebGammaKey(p[1], colour), std::to_string(p[2 + colour]));
    }
  } else if (within(909, 915)) {
    // These ids share three consecutive replies, and one that cannot be read fails the whole
    // query, even if the wanted value was in an earlier one.
    if (!read(NthReply(reply, 0), 9)) return result;
    const std::optional<std::string> model = Host().FindLcdModelByCode(p[1]);
    if (!model) return fail(CubeResult(cube_code::kAnswerUnknown));
    pairs.emplace_back("OSD_PanelSel", *model);
    pairs.emplace_back("OSD_Backlight", std::to_string(p[2]));
    pairs.emplace_back("OSD_MCUVer", QebVersionHex(p + 3));
    pairs.emplace_back("OSD_PW338Ver", QebVersionHex(p + 6));
    if (!read(NthReply(reply, 1), 7)) return result;
    pairs.emplace_back("OSD_FPGAVer", QebVersionHex(p + 1));
    pairs.emplace_back("OSD_PCBVer", QebVersionChars(p + 4));
    if (!read(NthReply(reply, 2), 4)) return result;
    // Low byte first: p[1] = 0x10, p[2] = 0x27, p[3] = 0 give 10000. Unlike WorkTime in
    // ParseStatus, the number carries no unit text.
    pairs.emplace_back("OSD_RunningTime", std::to_string(QebBe24(p[3], p[2], p[1])));
  } else {
    return fail(CubeResult(cube_code::kParamNotHandled));
  }
  QebReport(pairs, id, text, extra);
  return result;
}

bool CProjectorQEBLCD::ParseVersion(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                                    std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  std::uint8_t first[7] = {};
  std::uint8_t second[7] = {};
  std::uint8_t third[9] = {};
  // Each span keeps its array's length, so the loop below asks for 7, 7 and 9 bytes.
  const std::span<std::uint8_t> payloads[] = {first, second, third};
  // Three whole replies: a third one cut after the bytes read is as broken as one cut before them.
  if (reply.size() < std::size(payloads) * cube_packet::kSize) {
    result = CubeResult(cube_code::kReplyTooShort);
    return false;
  }
  for (std::size_t index = 0; index < std::size(payloads); ++index) {
    result = ReadReply(NthReply(reply, index), payloads[index]);
    if (result.Failed()) return false;
  }
  // The version fields start at byte 1 or 4 of their payload, while the board type text is built
  // from the third payload as a whole, byte 0 included.
  const std::pair<const char*, std::string> found[] = {
      {"softwareVersion_MainMCU", QebVersionHex(first + 1)}, {"softwareVersion_PW338", QebVersionHex(first + 4)},
      {"softwareVersion_FPGA", QebVersionHex(second + 1)},   {"BoardType_Proc", LegacyBytesText(third)},
      {"softwareVersion_PCB", QebVersionChars(second + 4)},
  };
  CUBE_TEXT_PAIR_LIST pairs;
  for (const auto& [key, value] : found) {
    // An empty text is left out. If it belonged to paramId, the call still returns true and text
    // stays as the caller passed it.
    if (!value.empty()) pairs.emplace_back(key, value);
  }
  QebReport(pairs, paramId, text, extra);
  return true;
}

bool CProjectorQEBLCD::ParseStatus(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                                   std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  std::uint8_t p[9] = {};
  result = ReadReply(reply, p);
  if (result.Failed()) return false;
  // The fan bit has the opposite sense of the other three: set means normal. So 0x10 reports all
  // four as NORMAL, 0x00 only the fans as UNNORMAL, and 0x50 only PW338CommStatus.
  const std::uint8_t bits = p[3];
  const CUBE_TEXT_PAIR_LIST pairs = {
      {"FanSatus", QebNormalIf((bits & 0x10) != 0)},
      {"PW338CommStatus", QebNormalIf((bits & 0x40) == 0)},
      {"FPGACommStatus", QebNormalIf((bits & 0x20) == 0)},
      {"TemperatureSatus_ROOM", QebNormalIf((bits & 0x80) == 0)},
      {"TemperatureValue_ROOM", QebWithUnit(QebBe24(0, p[2], p[1]), 1)},
      {"WorkTime", QebWithUnit(QebBe24(p[7], p[6], p[5]), 2)},
  };
  QebReport(pairs, paramId, text, extra);
  return true;
}

// Values start at p[2] here, one byte later than the temperature in ParseStatus: p[2] = 25 with
// p[3] = 0 gives 25 and the unit text. A digit-tube code of 9 or more still adds its pair, with an
// empty text.
bool CProjectorQEBLCD::ParseTemperature(std::span<const std::uint8_t> reply, std::int32_t paramId,
                                        RESULT_PAIR& result, std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  std::uint8_t p[8] = {};
  result = ReadReply(reply, p);
  if (result.Failed()) return false;
  const CUBE_TEXT_PAIR_LIST pairs = {
      {"Temperature_Room", QebWithUnit(QebBe24(0, p[3], p[2]), 1)},
      {"WorkTime_Engine", QebWithUnit(QebBe24(p[6], p[5], p[4]), 2)},
      {"DigitTube", std::string(QebDigitTubeText(p[7]))},
  };
  QebReport(pairs, paramId, text, extra);
  return true;
}

bool CProjectorQEBLCD::ParseFans(std::span<const std::uint8_t> reply, std::int32_t paramId, RESULT_PAIR& result,
                                 std::string& text, CUBE_TEXT_PAIR_LIST& extra) {
  std::uint8_t p[9] = {};
  result = ReadReply(reply, p);
  if (result.Failed()) return false;
  CUBE_TEXT_PAIR_LIST pairs;
  for (int fan = 1; fan <= 4; ++fan) {
    // The fault flags are in p[0], with fan 1 at the highest bit: 0x10 >> 1 is 0x08 and 0x10 >> 4
    // is 0x01. A byte of 0x05 thus marks fans 2 and 4.
    const bool fault = (p[0] & (0x10 >> fan)) != 0;
    pairs.emplace_back("FanStatus_System" + std::to_string(fan), QebNormalIf(!fault));
  }
  for (int fan = 1; fan <= 4; ++fan) {
    // Each fan has two bytes, low first: fan 1 uses p[1] and p[2], fan 4 p[7] and p[8]. A raw 40
    // is reported as 2400, and the largest product, 65535 * 60, fits 32 bits.
    const std::uint32_t speed = QebBe24(0, p[2 * fan], p[2 * fan - 1]) * 60;
    pairs.emplace_back("FanSpeed_System" + std::to_string(fan), QebWithUnit(speed, 0));
  }
  QebReport(pairs, paramId, text, extra);
  return true;
}
