#pragma once
// The description builders by resource type: each turns one resource record into zero or more device
// descriptions appended to a batch. The finder observes every type of the table but signals.
#include <cstdint>
#include <map>

#include "core/lorq_resource.h"
#include "spathgraph/descriptions.h"

// A builder checks the record's class and appends nothing for a record of another class.
using SPathDescriptionBuilder = void (*)(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch);
// A type whose builder is null gets no description.
using SPathDescriptionBuilderTable = std::map<std::int32_t, SPathDescriptionBuilder>;

// The table of the program, complete before the first resource notification.
const SPathDescriptionBuilderTable& DescriptionBuilders();
