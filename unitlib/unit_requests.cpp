#include "unitlib/unit_requests.h"

#include "unitproto/cube_results.h"
#include "unitproto/projector.h"

RESULT_PAIR SendUnitRequest(const CProjector& unit, CComBase& transport, const CUBE_SERIAL_LINE& line,
                            std::span<const std::uint8_t> request, RESULT_ITEM& item) {
  item.target = unit.Name();
  item.targettype = cube_module::kUnitResourceType;
  item.result = transport.Send(line.comNumber, request, line.setting);
  return item.result;
}
