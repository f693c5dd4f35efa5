#pragma once
#include <cstdint>

#include "core/lorq_resource.h"

// A group of resources of one type.
struct GROUP_RESOURCE : LORQ_RESOURCE {
  std::int32_t leaf = 0;  // resource-type code of the members
};
