#pragma once
// The library's name tables: parameter names to parameter codes, unit command names to 16-bit command codes
// (low byte the command, high byte its argument) and unit model names to model rows. Keys compare exactly,
// byte by byte (upper-case letters before lower-case ones). Building assigns every row, so building twice
// gives the same table; rows are never removed.
#include <cstdint>
#include <map>
#include <string>

#include "core/cube_records.h"

using CUBE_PARAM_TABLE = std::map<std::string, std::int32_t>;
using CUBE_COMMAND_TABLE = std::map<std::string, std::uint16_t>;
using CUBE_MODEL_TABLE = std::map<std::string, CUBE_MODEL_INFO>;

// The two built-in models, both 08LCD units on the serial service.
inline constexpr const char* kModelT707 = "T-707";
inline constexpr const char* kModelT702 = "T-702";

void BuildParamTable(CUBE_PARAM_TABLE& table);
void BuildModelTable(CUBE_MODEL_TABLE& table);
void BuildCommandTable(CUBE_COMMAND_TABLE& table);
