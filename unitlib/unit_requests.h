#pragma once
// Carrying a request that a unit's protocol object built to the unit, with the outcome recorded in the
// operation's result item.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// An outcome for one unit: {name, detail = the unit's name, device kind 0x1007, result}.
RESULT_ITEM MakeUnitItem(std::string_view name, const std::string& unitName, RESULT_PAIR result = {});
// Appends, for each unit in order, an item {operation, the unit's name, 0x1007, result}.
void ReportUnitsFailure(RESULT_PAIR result, std::string_view operation, const std::vector<CProjector*>& units,
                        RESULT_LIST& nested);
// Appends, for each unit in order, an item carrying the result of its address, {0x1011, 0x30001} when the map has
// none.
void ReportUnitResults(std::string_view operation, const std::vector<CProjector*>& units,
                       const std::map<std::uint16_t, RESULT_PAIR>& results, RESULT_LIST& nested);
