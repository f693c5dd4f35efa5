#pragma once
// The online-user record of the local operator, on whose behalf every action of the operator window runs.
#include <cstdint>
#include <memory>

#include "core/user_records.h"

// The connection identity that marks the local operator: no network connection is ever given it.
inline constexpr std::uint64_t kLocalOperatorConnection = 0xFFFFFFFFFFFFFFFFull;

// "ZEMB_CLIENT.admin", type 2 (user), name "admin", level -1; built on first use.
const std::shared_ptr<INNER_ONLINE_USER_RESOURCE>& LocalAdminUser();
