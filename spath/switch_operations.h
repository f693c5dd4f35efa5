#pragma once
// The operations the description builders install in descriptions: switching operations that record, in
// the callback context of a window request, what each device along an occupied (or released) route must
// switch, and check operations that answer the graph's questions about a port. "First use" is use count 1.
#include <cstdint>
#include <string>

#include "core/number_set.h"

struct SPATH_CALLBACK_CONTEXT;

// Connect and disconnect operations: (name, input, output, use count, context). Without a context, or
// without the table in it, nothing is recorded.
void SwitchToControllerTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t useCount,
                             SPATH_CALLBACK_CONTEXT* context);
// The device's entry is made on every call; the pair only on first use.
void SwitchToControllerTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                       std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context);
// Keyed by the name after the first "|".
void SwitchToProcessorTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t useCount,
                            SPATH_CALLBACK_CONTEXT* context);
// Only on first use, or on every use for an audio twin ("Audio|" in the name).
void SwitchToProcessorTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                      std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context);
void SwitchToInterfaceTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t useCount,
                            SPATH_CALLBACK_CONTEXT* context);
// Only on first use, the device's entry included.
void SwitchToInterfaceTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                      std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context);
void SwitchToLoopTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t useCount,
                       SPATH_CALLBACK_CONTEXT* context);
// The device's entry on every call; the pair only on first use.
void SwitchToLoopTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                 std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context);
void SwitchToUnitTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t useCount,
                       SPATH_CALLBACK_CONTEXT* context);

// Input operations: (name, input, the input-port rule's count, context). The input's low 16 bits are
// marked when the count is 1 (taken) or 0 (released).
void MarkInputTaken(const std::string& name, std::int32_t input, std::int32_t count, SPATH_CALLBACK_CONTEXT* context);
void MarkInputReleased(const std::string& name, std::int32_t input, std::int32_t count,
                       SPATH_CALLBACK_CONTEXT* context);

// Check operations.
std::int32_t DistributorDefaultCallback(std::int32_t);  // 2
// The processor manager's channel count for the processor (the name after the first "|") and port.
std::int32_t ProcessorChannelCount(const std::string& name, std::int32_t port);
std::int32_t FixedCapacityTwo(const std::string& name, std::int32_t port);  // 2
std::int32_t FixedCapacityFour(const std::string& name, std::int32_t port);  // 4
// How many routes a window may take through a unit-interface input: the display-unit library's answer for
// the unit (the name after the first "|") and the port's low byte. Offline: 2 for channel 11, else 1.
std::int32_t UnitSignalCapability(const std::string& name, std::int32_t port);
// Of a unit's interface inputs (flag set), those that carry more than one route.
NumberSet UnitInputCheck(const std::string& name, const NumberSet& channels, bool flag);
// Of a unit's loop outputs (flag clear): those without bit 0x100, and those whose low byte the library
// reports more than one route for (offline: whose low byte is not 2).
NumberSet UnitLoopOutputCheck(const std::string& name, const NumberSet& channels, bool flag);
