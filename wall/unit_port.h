#pragma once
// A display unit's port on a route, packed into 32 bits: row in bits 24 to 31, column in bits 16 to 23,
// bit 8 set, port number in bits 0 to 7. Unpacked unsigned, so rows of 128 and more stay rows.
#include <cstdint>

#include "core/geometry.h"
#include "wall/cube_sdk_dll.h"

struct UNIT_PORT {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  std::uint8_t port = 0;

  static UNIT_PORT Unpack(std::int32_t packed) {
    const auto bits = static_cast<std::uint32_t>(packed);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>((bits >> 16) & 0xFF),
            static_cast<std::uint8_t>(bits & 0xFF)};
  }
  static std::int32_t Pack(std::uint8_t row, std::uint8_t column, std::uint8_t port) {
    return static_cast<std::int32_t>((std::uint32_t{row} << 24) | (std::uint32_t{column} << 16) | 0x100u | port);
  }
  CUBE_CELL Cell() const { return {row, column}; }
  GRID_POINT Point() const { return {column, row}; }
};

// The low byte of a channel or input value.
inline std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF); }
