#pragma once
// The unit command names of the display units' system-setting line and their 16-bit codes: the low byte is
// the command, the high byte its argument. The library's command table is built from these rows; the 08LCD
// protocol looks the names of on-screen keys up here. Names compare exactly, byte by byte.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct UNIT_COMMAND_ROW {
  std::string_view name;
  std::uint16_t code;
};

std::span<const UNIT_COMMAND_ROW> UnitCommandRows();
// The code of the name; nullopt for a name that is not a command.
std::optional<std::uint16_t> FindUnitCommandCode(std::string_view name);
