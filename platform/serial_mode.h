#pragma once
// Line settings of a serial port and the mode strings that name them ("9600,N,8,1", or the keyword form
// "baud=9600 parity=N data=8 stop=1").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class STOP_BITS : std::uint8_t { kOne, kOnePointFive, kTwo };

struct SERIAL_LINE {
  std::uint32_t baud = 9600;   // bits per second
  char parity = 'N';           // 'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space
  std::uint8_t dataBits = 8;   // 5 to 8
  STOP_BITS stopBits = STOP_BITS::kOne;

  friend bool operator==(const SERIAL_LINE&, const SERIAL_LINE&) = default;
};

// The settings that text names, applied over base (a field the text leaves out or leaves empty keeps the
// base value). Comma form: baud[,parity[,data[,stop]]], where the two-digit bauds 11, 15, 30, 60, 12, 24,
// 48, 96 and 19 stand for 110 ... 19200 as the mode command has them. Keyword form: "baud=", "parity=",
// "data=", "stop=" separated by blanks. nullopt for anything else, for values out of range, and for
// combinations no line supports (1.5 stop bits need 5 data bits; 2 stop bits need more than 5). Empty text
// gives base.
std::optional<SERIAL_LINE> ParseSerialMode(std::string_view text, const SERIAL_LINE& base);

// Whether the system can set this speed on a line.
bool IsSupportedBaud(std::uint32_t baud);

// Milliseconds the line needs to send count bytes (start bit, data bits, parity bit, stop bits), rounded up.
std::uint64_t TransmitMs(const SERIAL_LINE& line, std::size_t count);

}  // namespace platform
