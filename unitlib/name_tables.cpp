#include "unitlib/name_tables.h"

#include <utility>

namespace {

struct ParamRow {
  const char* name;
  std::int32_t code;
};

constexpr ParamRow kParamRows[] = {
    {"CubePower", 0},
    {"OSDMENU", 17},
    {"HFrameAdjust", 1001},
    {"VFrameAdjust", 1002},
    {"ColorreviseRTemp", 1027},
    {"ColorreviseGTemp", 1028},
    {"ColorreviseBTemp", 1029},
    {"AbnormaljointHStartposH8", 1030},
    {"AbnormaljointHStartposL8", 1031},
    {"AbnormaljointHSizeH8", 1032},
    {"AbnormaljointHSizeL8", 1033},
    {"AbnormaljointVStartposH8", 1034},
    {"AbnormaljointVStartposL8", 1035},
    {"AbnormaljointVSizeH8", 1036},
    {"AbnormaljointVSizeL8", 1037},
    {"Machinecode", 1038},
    {"RowAddr", 1039},
    {"ColAddr", 1040},
    {"SubtitleSwitch", 1044},
    {"SubtitleFontSize", 1045},
    {"SubtitleRollRate", 1046},
    {"SubtitleFontColor", 1047},
    {"SubtitleBkSwitch", 1048},
    {"SubtitleBkColor", 1049},
    {"SubtitleSynchronize", 1050},
    {"SubtitleDetails", 1051},
    {"SubtitlePostion", 1052},  // spelled so on both sides
};

struct CommandRow {
  const char* name;
  std::uint16_t code;
};

constexpr CommandRow kCommandRows[] = {
    // Video control: each "_ADD" is 0x100 plus its "_SUB".
    {"VIDEOCTRL_CONTRAST_ADD", 0x121},
    {"VIDEOCTRL_CONTRAST_SUB", 0x21},
    {"VIDEOCTRL_LUMINANCE_ADD", 0x122},
    {"VIDEOCTRL_LUMINANCE_SUB", 0x22},
    {"VIDEOCTRL_CHROMA_ADD", 0x123},
    {"VIDEOCTRL_CHROMA_SUB", 0x23},
    {"VIDEOCTRL_TTONALITY_ADD", 0x124},
    {"VIDEOCTRL_TTONALITY_SUB", 0x24},
    {"VIDEOCTRL_SHARPNESS_ADD", 0x125},
    {"VIDEOCTRL_SHARPNESS_SUB", 0x25},
    {"VIDEOCTRL_HPOSITION_ADD", 0x126},
    {"VIDEOCTRL_HPOSITION_SUB", 0x26},
    {"VIDEOCTRL_VPOSITION_ADD", 0x127},
    {"VIDEOCTRL_VPOSITION_SUB", 0x27},
    {"VIDEOCTRL_HSTARTPOS_ADD", 0x156},
    {"VIDEOCTRL_HSTARTPOS_SUB", 0x56},
    {"VIDEOCTRL_HSIZEPOS_ADD", 0x157},
    {"VIDEOCTRL_HSIZEPOS_SUB", 0x57},
    {"VIDEOCTRL_VSTARTPOS_ADD", 0x158},
    {"VIDEOCTRL_VSTARTPOS_SUB", 0x58},
    {"VIDEOCTRL_VSIZEPOS_ADD", 0x159},
    {"VIDEOCTRL_VSIZEPOS_SUB", 0x59},
    // Colour temperature.
    {"COLORTEMP_ROFFSET_ADD", 0x128},
    {"COLORTEMP_ROFFSET_SUB", 0x28},
    {"COLORTEMP_GOFFSET_ADD", 0x129},
    {"COLORTEMP_GOFFSET_SUB", 0x29},
    {"COLORTEMP_BOFFSET_ADD", 0x12A},
    {"COLORTEMP_BOFFSET_SUB", 0x2A},
    {"COLORTEMP_RGAIN_ADD", 0x12B},
    {"COLORTEMP_RGAIN_SUB", 0x2B},
    {"COLORTEMP_GGAIN_ADD", 0x12C},
    {"COLORTEMP_GGAIN_SUB", 0x2C},
    {"COLORTEMP_BGAIN_ADD", 0x12D},
    {"COLORTEMP_BGAIN_SUB", 0x2D},
    // RGB control.
    {"RGBCTRL_CONTRAST_ADD", 0x130},
    {"RGBCTRL_CONTRAST_SUB", 0x30},
    {"RGBCTRL_LUMINANCE_ADD", 0x131},
    {"RGBCTRL_LUMINANCE_SUB", 0x31},
    {"RGBCTRL_HPOSITION_ADD", 0x132},
    {"RGBCTRL_HPOSITION_SUB", 0x32},
    {"RGBCTRL_VPOSITION_ADD", 0x133},
    {"RGBCTRL_VPOSITION_SUB", 0x33},
    {"RGBCTRL_CLOCK_ADD", 0x134},
    {"RGBCTRL_CLOCK_SUB", 0x34},
    {"RGBCTRL_PHASE_ADD", 0x135},
    {"RGBCTRL_PHASE_SUB", 0x35},
    {"RGBCTRL_ADCRGAIN_ADD", 0x136},
    {"RGBCTRL_ADCRGAIN_SUB", 0x36},
    {"RGBCTRL_ADCGGAIN_ADD", 0x137},
    {"RGBCTRL_ADCGGAIN_SUB", 0x37},
    {"RGBCTRL_ADCBGAIN_ADD", 0x138},
    {"RGBCTRL_ADCBGAIN_SUB", 0x38},
    {"RGBCTRL_ADCROFFSET_ADD", 0x139},
    {"RGBCTRL_ADCROFFSET_SUB", 0x39},
    {"RGBCTRL_ADCGOFFSET_ADD", 0x13A},
    {"RGBCTRL_ADCGOFFSET_SUB", 0x3A},
    {"RGBCTRL_ADCBOFFSET_ADD", 0x13B},
    {"RGBCTRL_ADCBOFFSET_SUB", 0x3B},
    {"RGBCTRL_POSAUTOADJ", 0x13C},
    {"RGBCTRL_CLRAUTOADJ", 0x13D},
    // Backlight.
    {"BACKLIGHT_ADD", 0x140},
    {"BACKLIGHT_SUB", 0x40},
    // System settings.
    {"SYSSETTING_FANAUTOCTRL", 0x46},
    {"SYSSETTING_FANTURNON", 0x146},
    {"SYSSETTING_FANTURNOFF", 0x246},
    {"SYSSETTING_AGROUP", 0x49},
    {"SYSSETTING_BGROUP", 0x149},
    {"SYSSETTING_TI0MODE", 0x4A},
    {"SYSSETTING_TI1MODE", 0x14A},
    {"SYSSETTING_BLUESCREENWITHNOSIGNAL", 0x14B},
    {"SYSSETTING_BLACKSCREENWITHNOSIGNAL", 0x4C},
    {"SYSSETTING_EIGHTDIGITSCREEN", 0x50},
    {"SYSSETTING_TENDIGITSCREEN", 0x150},
    {"SYSSETTING_POWERIMAGESWITCHON", 0x151},
    {"SYSSETTING_POWERIMAGESWITCHOFF", 0x51},
    {"SYSSETTING_IMAGEUP", 0x53},
    {"SYSSETTING_IMAGEDOWN", 0x153},
    {"SYSSETTING_SPECIALCARD", 0x54},
    {"SYSSETTING_STANDARDCARD", 0x154},
    {"SYSSETTING_LVDSPLUS", 0x15A},
    {"SYSSETTING_LVDSMINUS", 0x5A},
    {"SYSSETTING_IRADDR", 0x1F2},
    {"SYSSETTING_SYSCLOCKON", 0x1FE},
    {"SYSSETTING_SYSCLOCKOFF", 0xFE},
    // System control. The dialogs send the aging-mode-off name without its leading "S".
    {"SYSCTRL_IMGSTILL", 0x141},
    {"SYSCTRL_SYSRESET", 0x142},
    {"SYSCTRL_PARAMSAVE", 0x143},
    {"SYSCTRL_SWVERSION", 0x14D},
    {"SYSCTRL_AGINGMODEON", 0x152},
    {"YSCTRL_AGINGMODEOFF", 0x52},
    {"SYSCTRL_SWUPDATE", 0x155},
    {"SYSCTRL_FACTORYRESET", 0x15B},
    // Remote-control keys.
    {"VIRTUALKEY_MENU", 0xF1},
    {"VIRTUALKEY_SOURCE", 0x1F1},
    {"VIRTUALKEY_UP", 0x2F1},
    {"VIRTUALKEY_DOWN", 0x3F1},
    {"VIRTUALKEY_LEFT", 0x4F1},
    {"VIRTUALKEY_RIGHT", 0x5F1},
    {"VIRTUALKEY_SELECT", 0x6F1},
    {"VIRTUALKEY_EXIT", 0x7F1},
    // Special joint.
    {"SPECIALJOINT_SWITCHON", 0x1F3},
    {"SPECIALJOINT_SWITCHOFF", 0xF3},
};

CUBE_MODEL_INFO LcdModel(const char* name) {
  CUBE_MODEL_INFO row;
  row.model = name;
  row.type = "LCD";
  row.link = "Kelto";
  row.flag = "false";
  row.width = 1920;
  row.height = 1080;
  row.firstNumber = 10000;
  row.secondNumber = 2000;
  row.protocolValue = 0;
  return row;
}

}  // namespace

void BuildParamTable(CUBE_PARAM_TABLE& table) {
  for (const ParamRow& row : kParamRows) table[row.name] = row.code;
}

void BuildModelTable(CUBE_MODEL_TABLE& table) {
  for (const char* name : {kModelT707, kModelT702}) table[name] = LcdModel(name);
}

void BuildCommandTable(CUBE_COMMAND_TABLE& table) {
  for (const CommandRow& row : kCommandRows) table[row.name] = row.code;
}
