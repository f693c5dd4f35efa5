#pragma once
// The processor lines and what each makes of a processor record.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/device_records.h"

enum class ProcessorFamily { kNone, kTovin, kAp, kZav7, kYuvo, kRasmo, kZav5, kZav500, kTw5000, kParlune, kWux };

// The line of a processor model, by the first test that matches (models compare without regard to case).
ProcessorFamily ProcessorFamilyOf(std::string_view model);

// The record's control text followed by the wall geometry, as the processor manager connects with it:
// "&l=", "&t=", "&mw=", "&mh=", "&ww=", "&wh=".
std::string BuildProcessorControlString(const BASE_PROCESSOR_RESOURCE& record);

// Channels per display of a "Morvane Zav5" processor: 8, or 4 for firmware up to 2.0.8 driving large cells.
std::int32_t Zav5DisplayCount(const BASE_PROCESSOR_RESOURCE& record);
