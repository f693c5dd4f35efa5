/*
 * Copies and assigns device records by their exact run-time class. Both entry points hand the
 * record to one list of classes, which is tried in turn up to the first match, so a class added to
 * that list is covered by copying and assigning alike.
 */
#include "gui/device_record_copy.h"

#include <typeinfo>

#include "core/device_records.h"

namespace {

template <typename T>
bool CopyIfOf(const LORQ_RESOURCE_PTR& record, LORQ_RESOURCE_PTR& copy) {
  // The class itself is compared, not convertibility: an object of a class derived from T is
  // refused instead of being sliced to its T part.
  if (typeid(*record) != typeid(T)) return false;
  copy = std::make_shared<T>(static_cast<const T&>(*record));
  return true;
}

template <typename T>
bool AssignIfOf(LORQ_RESOURCE& target, const LORQ_RESOURCE& source) {
  if (typeid(target) != typeid(T) || typeid(source) != typeid(T)) return false;
  static_cast<T&>(target) = static_cast<const T&>(source);
  return true;
}

template <typename... T>
struct DEVICE_CLASSES {
  static LORQ_RESOURCE_PTR Copy(const LORQ_RESOURCE_PTR& record) {
    LORQ_RESOURCE_PTR copy;
    (CopyIfOf<T>(record, copy) || ...);
    return copy;
  }
  static bool Assign(LORQ_RESOURCE& target, const LORQ_RESOURCE& source) {
    return (AssignIfOf<T>(target, source) || ...);
  }
};

using EDITED_DEVICES = DEVICE_CLASSES<MATRIX_RESOURCE, DVS_RESOURCE, DISTRIBUTOR_RESOURCE, MARK_BOX_RESOURCE,
                                      NDECOLLATOR_RESOURCE, MDEVICE_RESOURCE, CUBE_RESOURCE>;

}  // namespace

LORQ_RESOURCE_PTR CopyDeviceRecord(const LORQ_RESOURCE_PTR& record) {
  // A null record has to stop here, since CopyIfOf dereferences it.
  return record ? EDITED_DEVICES::Copy(record) : nullptr;
}

bool AssignDeviceRecord(LORQ_RESOURCE& target, const LORQ_RESOURCE& source) {
  return EDITED_DEVICES::Assign(target, source);
}
