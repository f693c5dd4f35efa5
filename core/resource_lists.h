#pragma once
// Typed lists of records as listings and change notices carry them, and the record of a move.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/group_record.h"
#include "core/lorq_resource.h"

template <typename T>
struct TRESOURCE_LIST {
  std::int32_t type = 0;  // resource-type code of the listed records
  bool detail = false;    // true: full records; false: base records
  std::vector<T> resources;
  std::vector<std::shared_ptr<GROUP_RESOURCE>> groups;

  virtual ~TRESOURCE_LIST() = default;
  TRESOURCE_LIST() = default;
  TRESOURCE_LIST(const TRESOURCE_LIST&) = default;
  TRESOURCE_LIST& operator=(const TRESOURCE_LIST&) = default;
  TRESOURCE_LIST(TRESOURCE_LIST&&) = default;
  TRESOURCE_LIST& operator=(TRESOURCE_LIST&&) = default;
};

// Copies share the records.
template <typename T>
struct TRESOURCE_LIST_WITH_GROUP : TRESOURCE_LIST<T> {
  std::string groupid;  // OID of the group the list belongs to
};

// Resources moved into another group.
struct RESOURCE_MOVE_ITEM {
  std::string groupid;  // OID of the target group
  LORQ_RESOURCE_LIST oid_list;
};
