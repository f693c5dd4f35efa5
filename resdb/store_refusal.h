#pragma once
// The one line that tells why this user may not read or write the resource store, and the command that gives
// the user the right.
#include <string>

#include "platform/access_refusal.h"

namespace resdb {

enum class StoreUse { kRead, kWrite };

std::string StoreRefusalLine(const std::string& store, const platform::ACCESS_REFUSAL& refusal, StoreUse use);

}  // namespace resdb
