/*
 * Fills the name tables from rows fixed in code: parameters from a local array, models from one
 * shared row pattern, commands from the rows of the unit protocol. Each builder assigns by name,
 * so entries under other names stay as they are.
 */
#include "unitlib/name_tables.h"

#include <utility>

#include "unitproto/unit_command_codes.h"

namespace {

struct ParamRow {
  const char* name;
  std::int32_t code;
};

// The codes have gaps, 1002 being followed by 1027 and 1040 by 1044, so each is written out and a
// row's position means nothing.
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

// CLibraryProjectorHost::FindLcdModelByCode matches on this type and protocolValue. Both built-in
// models carry 0, so code 0 finds "T-702", the smaller name.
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
  for (const UNIT_COMMAND_ROW& row : UnitCommandRows()) table[std::string(row.name)] = row.code;
}
