// A display unit as a small network of nodes: quarter-picture decollators gather inputs into a combined
// picture, the interface turns inputs into signal channels, the loop hands those to the loop-out ports
// and the window channels, and the window ends the path on the wall. Every port is renumbered into the
// unit's own number space, so that the units of a wall never share a port number.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "spath/description_builders.h"
#include "spath/new_channels.h"
#include "spath/node_naming.h"
#include "spath/switch_operations.h"

namespace {

constexpr std::uint32_t kInnerPort = 0x100;

void Refuse(const std::string& oid, const std::string& what) {
  platform::DebugOutput("signal path: unit " + oid + ": " + what);
}

// A unit's channel numbers take one byte of its ports: larger or negative numbers would share a port.
bool IsChannelByte(std::int32_t number) { return number >= 0 && number <= 0xFF; }

std::int32_t InnerPort(std::uint32_t base, std::int32_t number) {
  return static_cast<std::int32_t>(base | kInnerPort | static_cast<std::uint32_t>(number));
}
std::int32_t WindowPort(std::uint32_t base, std::int32_t number) {
  return static_cast<std::int32_t>(base | static_cast<std::uint32_t>(number));
}

// An input without cable made in its place in the list.
void AddNewInput(SPATH_INPUT_LIST& inputs, std::int32_t number, const NumberSet& kinds) {
  SPATH_INPUT_DYNAMIC& input = inputs.emplace_back();
  input.logicno = number;
  input.support = kinds;
}

class UnitBuilder {
 public:
  UnitBuilder(const CUBE_RESOURCE& unit, std::uint32_t base, const SPathBuildContext& context)
      : unit_(unit), base_(base), context_(context) {}

  void Build(SPATH_DESCRIPTION_LIST& batch);

 private:
  bool Valid(const SPATH_BASE_CHANNEL& channel, const char* list) const {
    if (IsChannelByte(channel.logicno)) return true;
    Refuse(unit_.oid, std::string(list) + " channel " + std::to_string(channel.logicno) + " left out: outside 0-255");
    return false;
  }
  // Appends the output as port, its available inputs renumbered as interface ports.
  void AddRenumbered(SPATH_OUTPUT_LIST& outputs, const SPATH_OUTPUT_STATIC& channel, std::int32_t port) const;
  // A cable from another unit enters from that unit's loop; others are kept. Nullopt drops the cable.
  std::optional<SPATH_HEADWATER> InterfaceCable(const SPATH_HEADWATER& cable) const;
  // False when no input is a quarter-picture input: every valid input is plain, and nothing is listed.
  bool GroupInputs(std::map<std::int32_t, std::vector<const SPATH_INPUT_DYNAMIC*>>& groups,
                   std::vector<const SPATH_INPUT_DYNAMIC*>& plain) const;
  void AddInterfaceInput(SPATH_INPUT_LIST& inputs, const SPATH_INPUT_DYNAMIC& input) const;

  const CUBE_RESOURCE& unit_;
  const std::uint32_t base_;
  const SPathBuildContext& context_;
};

void UnitBuilder::AddRenumbered(SPATH_OUTPUT_LIST& outputs, const SPATH_OUTPUT_STATIC& channel,
                                std::int32_t port) const {
  SPATH_OUTPUT_STATIC& output = outputs.emplace_back();
  output.logicno = port;
  output.support = channel.support;
  output.availableinput.reserve(channel.availableinput.size());
  for (std::int32_t input : channel.availableinput) {
    if (IsChannelByte(input)) {
      output.availableinput.insert(InnerPort(base_, input));
    } else {
      Refuse(unit_.oid, "available input " + std::to_string(input) + " of channel " + std::to_string(channel.logicno) +
                            " left out: outside 0-255");
    }
  }
}

std::optional<SPATH_HEADWATER> UnitBuilder::InterfaceCable(const SPATH_HEADWATER& cable) const {
  if (cable.type != restype::kUnit) return cable;
  const auto upstream = RecordCast<CUBE_RESOURCE>(context_.GetResource(restype::kUnit, cable.oid));
  if (!upstream) return std::nullopt;
  const auto upstreamBase = UnitPortBase(upstream->index.x, upstream->index.y);
  if (!upstreamBase || !IsChannelByte(cable.channel)) {
    Refuse(unit_.oid, "loop cable from " + cable.oid + " channel " + std::to_string(cable.channel) + " left out");
    return std::nullopt;
  }
  return SPATH_HEADWATER{kLoopPrefix + cable.oid, restype::kUnitLoop, InnerPort(*upstreamBase, cable.channel)};
}

// Quarter-picture inputs gather every other input whose number holds all bits of theirs (the first such
// quarter-picture input in list order takes it); the remaining inputs are plain.
bool UnitBuilder::GroupInputs(std::map<std::int32_t, std::vector<const SPATH_INPUT_DYNAMIC*>>& groups,
                              std::vector<const SPATH_INPUT_DYNAMIC*>& plain) const {
  std::vector<std::int32_t> quarterPictures;
  bool anyQuarterPicture = false;
  for (const SPATH_INPUT_DYNAMIC& input : unit_.inport) {
    if (!Carries(input, sigtype::kQuarterPic)) continue;
    anyQuarterPicture = true;
    if (Valid(input, "quarter-picture")) quarterPictures.push_back(input.logicno);
  }
  if (!anyQuarterPicture) return false;  // most units: the inputs are taken as they are listed
  plain.reserve(unit_.inport.size());
  for (const SPATH_INPUT_DYNAMIC& input : unit_.inport) {
    if (Carries(input, sigtype::kQuarterPic)) {
      if (IsChannelByte(input.logicno)) groups.try_emplace(input.logicno);
      continue;
    }
    if (!Valid(input, "input")) continue;
    const std::int32_t* gatherer = nullptr;
    for (const std::int32_t& number : quarterPictures) {
      if ((input.logicno & number) == number) {
        gatherer = &number;
        break;
      }
    }
    if (gatherer) {
      groups[*gatherer].push_back(&input);
    } else {
      plain.push_back(&input);
    }
  }
  return true;
}

void UnitBuilder::AddInterfaceInput(SPATH_INPUT_LIST& inputs, const SPATH_INPUT_DYNAMIC& input) const {
  SPATH_INPUT_DYNAMIC& entry = inputs.emplace_back();
  entry.logicno = InnerPort(base_, input.logicno);
  entry.support = input.support;
  entry.headwater.reserve(input.headwater.size());
  for (const SPATH_HEADWATER& cable : input.headwater) {
    if (cable.type != restype::kUnit) {
      entry.headwater.push_back(cable);
    } else if (auto kept = InterfaceCable(cable)) {
      entry.headwater.push_back(std::move(*kept));
    }
  }
}

void UnitBuilder::Build(SPATH_DESCRIPTION_LIST& batch) {
  const std::string& oid = unit_.oid;
  auto unitInterface = std::make_unique<MySPathDevice<SPathCubeInterface>>(SharedText(), kInterfacePrefix + oid);
  unitInterface->connect = SwitchToInterfaceTableOnFirstUse;
  unitInterface->disconnect = SwitchToInterfaceTable;
  unitInterface->capability = UnitSignalCapability;
  unitInterface->inputCheck = UnitInputCheck;
  auto loop = std::make_unique<MySPathDevice<SPathCubeLoop>>(SharedText(), kLoopPrefix + oid);
  loop->connect = SwitchToLoopTableOnFirstUse;
  loop->disconnect = SwitchToLoopTable;
  loop->outputCheck = UnitLoopOutputCheck;
  auto unitWindow = std::make_unique<MySPathDevice<SPathCubeWnd>>(SharedText(), oid);

  std::map<std::int32_t, std::vector<const SPATH_INPUT_DYNAMIC*>> groups;
  std::vector<const SPATH_INPUT_DYNAMIC*> plain;
  const bool grouped = GroupInputs(groups, plain);
  // Each list gets its size at once: thousands of units are built in a row at start.
  unitInterface->ownInputs.reserve(grouped ? plain.size() + groups.size() : unit_.inport.size());
  unitInterface->ownOutputs.reserve(unit_.signalchannel.size());
  loop->ownInputs.reserve(unit_.signalchannel.size());
  loop->ownOutputs.reserve(unit_.outport.size() + unit_.wndchannel.size());
  unitWindow->ownInputs.reserve(unit_.wndchannel.size());

  if (grouped) {
    for (const SPATH_INPUT_DYNAMIC* input : plain) AddInterfaceInput(unitInterface->ownInputs, *input);
  } else {
    for (const SPATH_INPUT_DYNAMIC& input : unit_.inport) {
      if (Valid(input, "input")) AddInterfaceInput(unitInterface->ownInputs, input);
    }
  }

  for (const auto& [number, members] : groups) {
    const std::int32_t port = InnerPort(base_, number);
    auto decollator = std::make_unique<MySPathDevice<SPathNDecollator>>(SharedText(), restype::kUnitNDecollator,
                                                                        std::to_string(number) + "|" + oid);
    decollator->connect = SwitchToUnitTable;
    decollator->disconnect = SwitchToUnitTable;
    unitInterface->ownInputs.push_back(
        NewInput(port, {sigtype::kQuarterPic}, {decollator->name, restype::kUnitNDecollator, port}));
    SPATH_OUTPUT_STATIC& output = decollator->ownOutputs.emplace_back();
    output.logicno = port;
    output.support = {sigtype::kQuarterPic};
    decollator->ownInputs.reserve(members.size());
    for (const SPATH_INPUT_DYNAMIC* member : members) {
      decollator->ownInputs.push_back(*member);
      decollator->ownInputs.back().logicno = InnerPort(base_, member->logicno);
    }
    batch.push_back(std::move(decollator));
  }

  for (const SPATH_OUTPUT_STATIC& channel : unit_.outport) {
    if (Valid(channel, "loop-out")) AddRenumbered(loop->ownOutputs, channel, InnerPort(base_, channel.logicno));
  }
  // Each loop input is fed by the interface output of its number, each window input by the loop output.
  loop->feeder = unitInterface.get();
  unitWindow->feeder = loop.get();
  for (const SPATH_OUTPUT_STATIC& channel : unit_.signalchannel) {
    if (!Valid(channel, "signal")) continue;
    const std::int32_t port = InnerPort(base_, channel.logicno);
    AddRenumbered(unitInterface->ownOutputs, channel, port);
    AddNewInput(loop->ownInputs, port, channel.support);
  }
  for (const SPATH_OUTPUT_STATIC& channel : unit_.wndchannel) {
    if (!Valid(channel, "window")) continue;
    const std::int32_t port = WindowPort(base_, channel.logicno);
    AddRenumbered(loop->ownOutputs, channel, port);
    AddNewInput(unitWindow->ownInputs, port, channel.support);
  }

  batch.push_back(std::move(unitInterface));
  batch.push_back(std::move(loop));
  batch.push_back(std::move(unitWindow));
}

}  // namespace

bool BuildUnitDescriptions(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                           const SPathBuildContext& context) {
  const auto unit = RecordCast<CUBE_RESOURCE>(record);
  if (!unit) return false;
  // A unit outside the grid the port numbers can tell apart gets no nodes (the refusal is logged).
  if (const auto base = UnitPortBase(unit->index.x, unit->index.y)) UnitBuilder(*unit, *base, context).Build(batch);
  return true;
}
