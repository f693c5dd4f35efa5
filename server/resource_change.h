#pragma once
// One step of a set of resource changes stored together: records added to a group, changed, or deleted.
#include <string>
#include <vector>

#include "core/lorq_resource.h"

enum class ResourceChange { kAdd, kModify, kDelete };

struct RESOURCE_CHANGE {
  ResourceChange kind = ResourceChange::kModify;
  std::string groupOid;  // additions: the group the records go into
  LORQ_RESOURCE_LIST resources;
};
using RESOURCE_CHANGE_LIST = std::vector<RESOURCE_CHANGE>;
