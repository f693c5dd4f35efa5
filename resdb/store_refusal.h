#pragma once
// The one line that tells why this user may not read or write the resource store, and the command that gives
// the user the right, in both languages of the interface.
#include <string>

#include "platform/access_refusal.h"
#include "platform/words.h"

namespace resdb {

enum class StoreUse { kRead, kWrite };

platform::WORDS StoreRefusalLine(const std::string& store, const platform::ACCESS_REFUSAL& refusal, StoreUse use);

}  // namespace resdb
