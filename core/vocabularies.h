#pragma once
// The system's vocabularies: fixed texts of the codes that XML documents, database columns and logs
// carry. Built before main runs, read by any thread without locking.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/enum_text_map.h"

const ENUM_TEXT_MAP& ResourceTypeNames();  // 28 rows; "RT_NOTSUPPORTED" / 0
const ENUM_TEXT_MAP& RootGroupOids();      // 26 rows; "RT_NOTSUPPORTED" / 0
const ENUM_TEXT_MAP& SignalTypeNames();    // 20 rows; "UNKNOWN" / 0
const ENUM_TEXT_MAP& WindowTypeNames();    // 8 rows; "WT_NONE" / 0
const ENUM_TEXT_MAP& PlanActionNames();    // 5 rows; "None" / 0
const ENUM_TEXT_MAP& WeekdayNames();       // 7 rows; "" / 0
const BOOL_TEXT_MAP& BoolNames();          // 2 rows; "" / false
const ENUM_TEXT_MAP& CommandIdNames();     // 125 rows; "COMMAND_UNKNOWN" / 0
const ENUM_TEXT_MAP& MessageIdNames();     // 34 rows; "MESSAGE_NONE" / 0
const ENUM_TEXT_MAP& CameraControlNames(); // 18 rows; "PTZ_NONE" / 0

// Type name (also the table name and OID prefix) of a resource-type code and back.
const std::string& ResTypeToName(std::int32_t code);
std::int32_t ResTypeFromName(std::string_view name);
// "<type name>.ROOT.ID", or "RT_NOTSUPPORTED" for a type without a root group.
const std::string& GetTypeRootIdName(std::int32_t code);

const std::string& SignalTypeToText(std::int32_t code);
std::int32_t SignalTypeFromText(std::string_view text);
const std::string& WindowTypeToText(std::int32_t code);
std::int32_t WindowTypeFromText(std::string_view text);
// Only 1 and 0 have texts; any other byte gives the empty text.
const std::string& BoolToText(std::uint8_t value);
// True only for "true" in any case.
bool TextToBool(std::string_view text);

// Signal-output conversion for the "Morvane AP" processor line: a signal type with a pair is replaced by
// its output code, any other is returned unchanged.
std::int32_t MapSignalTypeCode(std::int32_t code);
// Builds the conversion table; start-up calls it once (it is also built on first use).
void InitSignalTypeMap();
