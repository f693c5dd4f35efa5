/*
 * Turns the switching of graph nodes into records in the caller's context, and answers how many
 * routes a port can carry. The switch callbacks differ in their table, their key and the uses they
 * note, and all write through Record; taken and released inputs go to a separate mark map. The
 * capacity answers are constants or come from the processor manager or the display-unit library,
 * which offline mode replaces with fixed rules. Nothing here takes a lock, and the records live in
 * the context.
 */
#include "spath/switch_operations.h"

#include <memory>

#include "core/string_utils.h"
#include "server/default_options.h"
#include "spath/device_services.h"
#include "spathgraph/callback_context.h"
#include "spathgraph/node_kinds.h"

namespace {

// A null result, from a null context or an unset table, means that nothing is recorded; Record
// accepts it. The table index is not checked.
SPATH_SWITCH_MAP* Table(SPATH_CALLBACK_CONTEXT* context, std::size_t table) {
  return context ? context->tables[table] : nullptr;
}

// Output 5 on input 3 of device A ends up in table[A][3]. With makeEntry alone the device gets a
// key but no pair, so it is listed even though no connection was added.
void Record(SPATH_SWITCH_MAP* table, const std::string& key, std::int32_t input, std::int32_t output,
            bool makeEntry, bool addPair) {
  if (!table) return;
  if (makeEntry || addPair) {
    auto& device = (*table)[key];
    if (addPair) device[input].insert(output);
  }
}

// Entry 7 of the context, made on first use; null when the context has no place for it.
SPATH_INPUT_MARK_MAP* InputMarks(SPATH_CALLBACK_CONTEXT* context) {
  if (!context || !context->inputMarks) return nullptr;
  std::shared_ptr<SPATH_INPUT_MARK_MAP>& marks = *context->inputMarks;
  // Stored through the context's pointer, so later calls with the same context add to the same
  // map.
  if (!marks) marks = std::make_shared<SPATH_INPUT_MARK_MAP>();
  return marks.get();
}

// Keeps the low 16 bits of the input: 0x03000105 is marked as 0x0105. The map is made even when
// mark is false, so it may exist and be empty.
void MarkInput(const std::string& name, std::int32_t input, bool mark, SPATH_CALLBACK_CONTEXT* context) {
  SPATH_INPUT_MARK_MAP* marks = InputMarks(context);
  if (marks && mark) (*marks)[name].insert(static_cast<std::uint16_t>(input & 0xFFFF));
}

// The count already includes the use being reported.
constexpr std::int32_t kFirstUse = 1;

}  // namespace

void SwitchToControllerTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t,
                             SPATH_CALLBACK_CONTEXT* context) {
  Record(Table(context, spath_table::kController), name, input, output, true, true);
}

void SwitchToControllerTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                       std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context) {
  Record(Table(context, spath_table::kController), name, input, output, true, useCount == kFirstUse);
}

void SwitchToProcessorTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t,
                            SPATH_CALLBACK_CONTEXT* context) {
  // Without the prefix before the bar, nodes that differ only in it share one entry in the table.
  Record(Table(context, spath_table::kProcessor), std::string(SkipBarPrefix(name)), input, output, true, true);
}

void SwitchToProcessorTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                      std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context) {
  // Audio nodes are recorded on every use. For others a later use leaves no trace, not even the
  // device's entry. The search needs the full name, before the prefix is cut off.
  const bool record = useCount == kFirstUse || name.find(kAudioNamePrefix) != std::string::npos;
  Record(Table(context, spath_table::kProcessor), std::string(SkipBarPrefix(name)), input, output, record, record);
}

void SwitchToInterfaceTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t,
                            SPATH_CALLBACK_CONTEXT* context) {
  Record(Table(context, spath_table::kInterface), name, input, output, true, true);
}

// Unlike the controller and loop variants, a later use does not create the device's entry either.
void SwitchToInterfaceTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                      std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context) {
  const bool record = useCount == kFirstUse;
  Record(Table(context, spath_table::kInterface), name, input, output, record, record);
}

void SwitchToLoopTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t,
                       SPATH_CALLBACK_CONTEXT* context) {
  Record(Table(context, spath_table::kLoop), name, input, output, true, true);
}

void SwitchToLoopTableOnFirstUse(const std::string& name, std::int32_t input, std::int32_t output,
                                 std::int32_t useCount, SPATH_CALLBACK_CONTEXT* context) {
  Record(Table(context, spath_table::kLoop), name, input, output, true, useCount == kFirstUse);
}

void SwitchToUnitTable(const std::string& name, std::int32_t input, std::int32_t output, std::int32_t,
                       SPATH_CALLBACK_CONTEXT* context) {
  Record(Table(context, spath_table::kUnit), name, input, output, true, true);
}

void MarkInputTaken(const std::string& name, std::int32_t input, std::int32_t count, SPATH_CALLBACK_CONTEXT* context) {
  MarkInput(name, input, count == 1, context);
}

// Adds to the same map as MarkInputTaken and removes nothing, so a mark says that the input
// changed, not which way.
void MarkInputReleased(const std::string& name, std::int32_t input, std::int32_t count,
                       SPATH_CALLBACK_CONTEXT* context) {
  MarkInput(name, input, count == 0, context);
}

std::int32_t DistributorDefaultCallback(std::int32_t) { return 2; }

std::int32_t ProcessorChannelCount(const std::string& name, std::int32_t port) {
  return SPathProcessorMgr().GetChannelCounts(std::string(SkipBarPrefix(name)), port);
}

std::int32_t FixedCapacityTwo(const std::string&, std::int32_t) { return 2; }

std::int32_t FixedCapacityFour(const std::string&, std::int32_t) { return 4; }

namespace {

// The unit a node's ports belong to, as the display-unit library is asked about it: its name (the part after
// the first "|") and whether the library is left out (offline), made once for all the node's ports.
struct ASKED_UNIT {
  // Must be declared before name: members are initialised in this order, and the initialiser of
  // name reads offline.
  bool offline = IsOffLineDebugEnabled();
  std::string name;
  explicit ASKED_UNIT(const std::string& node) : name(offline ? std::string() : std::string(SkipBarPrefix(node))) {}
};

// The routes an interface input of the unit may take, by the port's low byte.
std::int32_t InterfaceCapability(const ASKED_UNIT& unit, std::int32_t port) {
  // Only the low byte counts: port 0x10B is channel 11 and gets 2 offline, while port 0x10A gets
  // 1.
  const auto channel = static_cast<std::uint8_t>(port & 0xFF);
  if (unit.offline) return channel == 11 ? 2 : 1;
  return SPathCubeLibrary().GetCubeResolutionInfo(unit.name, 1, channel);
}

}  // namespace

std::int32_t UnitSignalCapability(const std::string& name, std::int32_t port) {
  return InterfaceCapability(ASKED_UNIT(name), port);
}

// Returns the channels that can take more than one route, or nothing when flag is false. Offline,
// {1, 11} gives {11}.
NumberSet UnitInputCheck(const std::string& name, const NumberSet& channels, bool flag) {
  NumberSet flagged;
  if (!flag || channels.empty()) return flagged;
  const ASKED_UNIT unit(name);
  for (const std::int32_t channel : channels) {
    if (InterfaceCapability(unit, channel) > 1) flagged.insert(channel);
  }
  return flagged;
}

// Answers only when flag is false, the reverse of UnitInputCheck. Offline, {2, 0x102, 0x103} gives
// {2, 0x103}: 2 lacks bit 0x100 and passes unasked, while 0x102 has low byte 2 and is left out.
NumberSet UnitLoopOutputCheck(const std::string& name, const NumberSet& channels, bool flag) {
  NumberSet flagged;
  if (flag || channels.empty()) return flagged;
  const ASKED_UNIT unit(name);
  for (const std::int32_t channel : channels) {
    const auto lowByte = static_cast<std::uint8_t>(channel & 0xFF);
    // Only a channel with bit 0x100 asks the library.
    const auto routes = [&] {
      return unit.offline ? lowByte != 2 : SPathCubeLibrary().GetCubeResolutionInfo(unit.name, 0, lowByte) > 1;
    };
    if ((channel & 0x100) == 0 || routes()) flagged.insert(channel);
  }
  return flagged;
}
