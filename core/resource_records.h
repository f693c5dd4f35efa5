#pragma once
// Every resource record class, for code that handles records of all types.
#include "core/device_records.h"
#include "core/group_record.h"
#include "core/lorq_resource.h"
#include "core/rights_records.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/user_records.h"
#include "core/wall_records.h"
