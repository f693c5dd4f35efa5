#pragma once
// Numbers in the device layer's log lines.
#include <cstdint>
#include <string>

// "0x" and the value in lower-case hexadecimal, without leading zeros.
std::string HexText(std::uint64_t value);
