#pragma once
// How a resource view hands add, modify, group selection and activation to the code that knows the
// resource type. The view's owner chooses the handler and gives it to the view, which owns it from then on.
#include <cstdint>

#include "core/lorq_resource.h"

class IZEMBEditResource {
 public:
  virtual ~IZEMBEditResource() = default;
  // record empty: a new resource of the type in group; otherwise edit record, which lies in group. A
  // handler may append the records it saved to saved. The handler keeps none of the pointers.
  virtual void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                            LORQ_RESOURCE_LIST& saved) = 0;
  // A group was clicked; records are its records other than sub-groups.
  virtual void OnGroupSelected(const LORQ_RESOURCE_PTR& group, const LORQ_RESOURCE_LIST& records) {
    (void)group;
    (void)records;
  }
  // An item was double-clicked.
  virtual void OnItemActivated(const LORQ_RESOURCE_PTR& record) { (void)record; }
};
