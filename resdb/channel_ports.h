#pragma once
// The signal ports of every device: its inputs in INCHANNELPORT (one row per input, or per source feeding
// an input) and its outputs in OUTCHANNELPORT (one row per output and output list). Only the device tables
// read and write these rows. Readers and writers throw the wrapper's exception on failure, so that the
// device's write fails (and is rolled back) as a whole.
#include <cstdint>
#include <string>

#include "core/channel_records.h"
#include "core/device_records.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
// CHANNEL_TYPE of the output lists: every device's outputs, a display unit's signal and window channels.
inline constexpr char kNormalChannels[] = "NORMAL";
inline constexpr char kSignalChannels[] = "Signal";
inline constexpr char kWindowChannels[] = "Window";

// Columns 0 to 3 of a device row: OID, NAME, MODEL, CTRLSTRING (NULL reads as empty).
void ReadDeviceColumns(const CppSQLite3Query& query, BASE_DEVICE_RESOURCE& record);

// The output kind of a device whose inputs carry kinds: 0 for none, the one kind, or 255 (mixed).
std::int32_t OutputKindOf(const std::set<std::int32_t>& kinds);

// Appends the device's inputs in channel order, one record per channel with its sources in stored order;
// rows without a channel number (NULL or -1) are skipped. Returns the output kind of all their kinds.
std::int32_t ReadInChannels(CppSQLite3DB& db, const std::string& oid, SPATH_INPUT_LIST& inputs);
// Appends the device's outputs of one list in channel order.
void ReadOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs);
// The device's outputs of the three lists of a display unit with one statement, each list in channel order;
// rows of any other list are left out.
void ReadUnitOutChannels(CppSQLite3DB& db, const std::string& oid, SPATH_OUTPUT_LIST& outputs,
                         SPATH_OUTPUT_LIST& signalChannels, SPATH_OUTPUT_LIST& windowChannels);
// Number of the device's outputs in one list.
std::int32_t CountOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType);

// Replaces every input row of the device by the rows of inputs.
void WriteInChannels(CppSQLite3DB& db, const std::string& oid, const SPATH_INPUT_LIST& inputs);
void DeleteInChannels(CppSQLite3DB& db, const std::string& oid);
// Adds the outputs of one list; callers delete the device's outputs once before writing all their lists.
void WriteOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType,
                      const SPATH_OUTPUT_LIST& outputs);
// Removes the outputs of every list.
void DeleteOutChannels(CppSQLite3DB& db, const std::string& oid);
}  // namespace resdb
