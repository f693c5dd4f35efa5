#pragma once
// Carrying a request that a unit's protocol object built to the unit, with the outcome recorded in the
// operation's result item.
#include <cstdint>
#include <span>
#include <string>

#include "core/result_item.h"
#include "unitproto/cube_transport.h"

class CProjector;

// The serial line that a wall's serial-service units share.
struct CUBE_SERIAL_LINE {
  std::int32_t comNumber = 255;
  std::string setting;
};

// Sends the request on the line through the unit's transport and records in item the unit's name as detail,
// device kind 0x1007 and the transport's result, which it returns. An empty request still goes to the
// transport, which writes no byte and reports success (the 08LCD close operations build none).
RESULT_PAIR SendUnitRequest(const CProjector& unit, CComBase& transport, const CUBE_SERIAL_LINE& line,
                            std::span<const std::uint8_t> request, RESULT_ITEM& item);
