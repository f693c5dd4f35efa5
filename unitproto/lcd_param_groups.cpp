/*
 * Keeps five fixed lists of LCD parameter names and finds the list that a name belongs to. Each
 * list is a static array and the group table holds spans over those arrays, so neither the listing
 * nor the look-up copies a name. A caller can start from one member, such as a single gain, and
 * get the whole group that goes with it.
 */
#include "unitproto/lcd_param_groups.h"

#include <algorithm>

namespace {

// The group's own name stands at index 0, before its members; code that reads the front of the
// span as the group name relies on that.
constexpr std::string_view kPanelColorTemp[] = {
    "LCDPANEL_COLORTEMP",           "LCDPANEL_COLORTEMP_MODE_6500", "LCDPANEL_COLORTEMP_MODE_7200",
    "LCDPANEL_COLORTEMP_MODE_9300", "LCDPANEL_COLORTEMP_MODE_CUSTOM", "LCDPANEL_COLORTEMP_R",
    "LCDPANEL_COLORTEMP_G",         "LCDPANEL_COLORTEMP_B"};
constexpr std::string_view kSignalColorTemp[] = {
    "LCDSIGNAL_COLORTEMP",           "LCDSIGNAL_COLORTEMP_MODE_6500", "LCDSIGNAL_COLORTEMP_MODE_7200",
    "LCDSIGNAL_COLORTEMP_MODE_9300", "LCDSIGNAL_COLORTEMP_MODE_CUSTOM", "LCDSIGNAL_COLORTEMP_R",
    "LCDSIGNAL_COLORTEMP_G",         "LCDSIGNAL_COLORTEMP_B"};
// Membership comes from this list, not from a common prefix: looking up LCD_BLACKSCREEN_OFFSET_G
// gives all thirteen names here, led by LCD_WHITEBALANCE.
constexpr std::string_view kWhiteBalance[] = {
    "LCD_WHITEBALANCE",          "LCD_WHITEBALANCE_Manual",   "LCD_WHITEBALANCE_auto",     "LCD_WHITEBALANCE_GAIN_R",
    "LCD_WHITEBALANCE_GAIN_G",   "LCD_WHITEBALANCE_GAIN_B",   "LCD_WHITEBALANCE_OFFSET_R", "LCD_WHITEBALANCE_OFFSET_G",
    "LCD_WHITEBALANCE_OFFSET_B", "LCD_BLACKSCREEN_OFFSET",    "LCD_BLACKSCREEN_OFFSET_R",  "LCD_BLACKSCREEN_OFFSET_G",
    "LCD_BLACKSCREEN_OFFSET_B"};
constexpr std::string_view kAntiAging[] = {"LCD_ANTIAGING",
                                           "LCD_ANTIAGING_CLOSE",
                                           "LCD_ANTIAGING_OPEN",
                                           "LCD_ANTIAGING_WORKMODE",
                                           "LCD_ANTIAGING_WORKMODE_SIGNAL",
                                           "LCD_ANTIAGING_WORKMODE_OSD",
                                           "LCD_ANTIAGING_INTERVAL"};
// The point names: levels 0, 31, ..., 255, colours R, G, B within each level.
constexpr std::string_view kGamma[] = {
    "LCD_GAMMA_SELECT",     "LCD_GAMMA_DEFAULT",    "LCD_GAMMA_CUSTOM",     "LCD_GAMMA_POINT0_R",
    "LCD_GAMMA_POINT0_G",   "LCD_GAMMA_POINT0_B",   "LCD_GAMMA_POINT31_R",  "LCD_GAMMA_POINT31_G",
    "LCD_GAMMA_POINT31_B",  "LCD_GAMMA_POINT63_R",  "LCD_GAMMA_POINT63_G",  "LCD_GAMMA_POINT63_B",
    "LCD_GAMMA_POINT95_R",  "LCD_GAMMA_POINT95_G",  "LCD_GAMMA_POINT95_B",  "LCD_GAMMA_POINT127_R",
    "LCD_GAMMA_POINT127_G", "LCD_GAMMA_POINT127_B", "LCD_GAMMA_POINT159_R", "LCD_GAMMA_POINT159_G",
    "LCD_GAMMA_POINT159_B", "LCD_GAMMA_POINT191_R", "LCD_GAMMA_POINT191_G", "LCD_GAMMA_POINT191_B",
    "LCD_GAMMA_POINT223_R", "LCD_GAMMA_POINT223_G", "LCD_GAMMA_POINT223_B", "LCD_GAMMA_POINT255_R",
    "LCD_GAMMA_POINT255_G", "LCD_GAMMA_POINT255_B"};

// The spans point into arrays that live as long as the program, so a span handed out stays valid.
// No name stands in two groups, so their order does not change what a look-up finds.
constexpr LCD_PARAM_GROUP kGroups[] = {kPanelColorTemp, kSignalColorTemp, kWhiteBalance, kAntiAging, kGamma};

}  // namespace

std::span<const LCD_PARAM_GROUP> LcdParamGroups() { return kGroups; }

std::optional<LCD_PARAM_GROUP> FindLcdParamGroup(std::string_view name) {
  for (const LCD_PARAM_GROUP& group : kGroups) {
    // An empty or unknown name equals no entry and ends at nullopt.
    if (std::find(group.begin(), group.end(), name) != group.end()) return group;
  }
  return std::nullopt;
}
