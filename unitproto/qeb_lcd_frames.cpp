/*
 * Builds the LCD line's command packets and translates between setting names, parameter ids and
 * the codes the packets carry. The lookups scan constant tables, and the gamma helpers split an id
 * into point and colour, which QebGammaKey joins into a key. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "unitproto/qeb_lcd_frames.h"

namespace {

struct QEB_NAMED_CODE {
  std::string_view name;
  std::uint8_t code;
};

// Code 8 has no name, so each row stores its code instead of relying on its index.
constexpr QEB_NAMED_CODE kDefaultChannels[] = {
    {"DEFAULT_CHANNEL_CVBS1", 0}, {"DEFAULT_CHANNEL_CVBS2", 1},       {"DEFAULT_CHANNEL_SVIDEO", 2},
    {"DEFAULT_CHANNEL_YPbPr", 3}, {"DEFAULT_CHANNEL_ARGB", 4},        {"DEFAULT_CHANNEL_HDMI", 5},
    {"DEFAULT_CHANNEL_DRGB", 6},  {"DEFAULT_CHANNEL_TESTPATTERN", 7}, {"DEFAULT_CHANNEL_NDECOLLATOR", 9},
};
constexpr std::uint8_t kTestPatternChannel = 7;

constexpr QEB_NAMED_CODE kOsdKeys[] = {
    {"OSDMENU_NUM0", 0},      {"OSDMENU_NUM1", 1},      {"OSDMENU_NUM2", 2},    {"OSDMENU_NUM3", 3},
    {"OSDMENU_NUM4", 4},      {"OSDMENU_NUM5", 5},      {"OSDMENU_NUM6", 6},    {"OSDMENU_NUM7", 7},
    {"OSDMENU_NUM8", 8},      {"OSDMENU_NUM9", 9},      {"OSDMENU_POWERON", 10}, {"OSDMENU_SRC", 11},
    {"OSDMENU_POWEROFF", 12}, {"OSDMENU_MENU", 19},     {"OSDMENU_SELECT", 20}, {"OSDMENU_EXIT", 21},
    {"OSDMENU_UP", 22},       {"OSDMENU_DOWN", 23},     {"OSDMENU_RIGHT", 24},  {"OSDMENU_LEFT", 25},
};

// The index is the code, so the order of the entries matters.
constexpr std::string_view kDigitTube[] = {
    "DigitTube_Status_o",  "DigitTube_Status_0", "DigitTube_Status_2.", "DigitTube_Status_3.", "DigitTube_Status_4",
    "DigitTube_Status_4.", "DigitTube_Status_5", "DigitTube_Status_5.", "DigitTube_Status_6.",
};

constexpr int kGammaLevels[qeb_frame::kGammaPointCount] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
constexpr const char* kColourSuffixes[] = {"_R", "_G", "_B"};

}  // namespace

CUBE_PACKET BuildQebPacket(std::uint8_t address, QEB_COMMAND command, bool group, const CUBE_PACKET_PARAMS& params) {
  auto code = static_cast<std::uint8_t>(command);
  // Commands 149 and 152 already hold this bit (21 | 0x80 and 24 | 0x80), so group leaves them
  // unchanged.
  if (group) code |= qeb_frame::kGroupBit;
  return BuildCubePacket(qeb_frame::kTarget, address, code, 0, params);
}

std::uint8_t QebDefaultChannelCode(const std::optional<std::string>& setting) {
  if (setting) {
    for (const QEB_NAMED_CODE& row : kDefaultChannels) {
      if (row.name == *setting) return row.code;
    }
  }
  return kTestPatternChannel;
}

std::optional<std::uint8_t> QebOsdKeyCode(std::string_view name) {
  for (const QEB_NAMED_CODE& row : kOsdKeys) {
    if (row.name == name) return row.code;
  }
  return std::nullopt;
}

std::string_view QebDigitTubeText(std::uint8_t code) {
  return code < std::size(kDigitTube) ? kDigitTube[code] : std::string_view();
}

// Valid for ids 45..71 only: id 50 gives point 5 / 3 = 1 and colour 5 % 3 = 2, the key
// LCD_GAMMA_POINT31_B.
std::int32_t QebGammaPoint(std::int32_t paramId) { return (paramId - qeb_frame::kFirstGammaId) / 3; }
std::int32_t QebGammaColour(std::int32_t paramId) { return (paramId - qeb_frame::kFirstGammaId) % 3; }

// Neither index is checked; point must be 0..8 and colour 0..2.
std::string QebGammaKey(std::int32_t point, std::int32_t colour) {
  return "LCD_GAMMA_POINT" + std::to_string(kGammaLevels[point]) + kColourSuffixes[colour];
}
