#pragma once
// Copies of the device records that the channel dialog and the device dialog edit, so that an edit
// reaches the caller's record only when it is confirmed.
#include "core/lorq_resource.h"

// A copy of the record in its own class: the matrix family, multi-devices, previews and display units.
// Null for a null record or a record of another class.
LORQ_RESOURCE_PTR CopyDeviceRecord(const LORQ_RESOURCE_PTR& record);

// Copies every field of source into target when both are of the same class (one of those above); false,
// changing nothing, otherwise.
bool AssignDeviceRecord(LORQ_RESOURCE& target, const LORQ_RESOURCE& source);
