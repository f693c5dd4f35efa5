/*
 * Answers from a fixed list of type codes whether a type has its own table; a code that is not
 * listed, unknown ones included, gets false, so a newly stored type must be added here too.
 */
#include "resdb/stored_types.h"

#include "core/type_codes.h"

namespace resdb {
bool HasOwnTable(std::int32_t type) {
  switch (type) {
    case restype::kGroup:
    case restype::kUser:
    case restype::kSignal:
    case restype::kScene:
    case restype::kScheme:
    case restype::kSignalPool:
    case restype::kWall:
    case restype::kMatrix:
    case restype::kMDevice:
    case restype::kDvs:
    case restype::kNDecollator:
    case restype::kDistributor:
    case restype::kProcessor:
    case restype::kUnit:
    case restype::kPreview:
    case restype::kLabelBox:
    case restype::kMDeviceLayout:
    case restype::kResourceServer:
      return true;
    default:
      return false;
  }
}
}  // namespace resdb
