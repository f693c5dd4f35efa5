/*
 * Writes descriptions and finished graphs as plain text and compares such text with expected
 * files. DumpDescriptions gives each description a header line, then its signal output or its
 * operations and channels; DumpGraph does the same for the nodes of a graph. Callbacks are written
 * by name, looked up by comparing function pointers, because their addresses would differ from
 * build to build. ExpectMatchesFile either checks the text or, when an environment variable asks
 * for it, stores it as the new expectation.
 */
#include "description_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "core/vocabularies.h"
#include "rule_naming.h"
#include "spath/switch_operations.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/spath_vistor.h"
#include "test_support.h"

namespace {

// Searches the list in order and gives the name of the first equal pointer. A callback that is not
// listed shows as "?", so a new one has to be added to its list below before dumps can tell it
// apart.
template <typename F>
std::string NameOf(F function, std::initializer_list<std::pair<F, const char*>> names) {
  for (const auto& [known, name] : names) {
    if (known == function) return name;
  }
  return "?";
}

std::string SwitchName(SPathSwitchCallback f) {
  return NameOf(f, {std::pair<SPathSwitchCallback, const char*>{SwitchToControllerTable, "SwitchToControllerTable"},
                    {SwitchToControllerTableOnFirstUse, "SwitchToControllerTableOnFirstUse"},
                    {SwitchToProcessorTable, "SwitchToProcessorTable"},
                    {SwitchToProcessorTableOnFirstUse, "SwitchToProcessorTableOnFirstUse"},
                    {SwitchToInterfaceTable, "SwitchToInterfaceTable"},
                    {SwitchToInterfaceTableOnFirstUse, "SwitchToInterfaceTableOnFirstUse"},
                    {SwitchToLoopTable, "SwitchToLoopTable"},
                    {SwitchToLoopTableOnFirstUse, "SwitchToLoopTableOnFirstUse"},
                    {SwitchToUnitTable, "SwitchToUnitTable"}});
}

std::string InputName(SPathInputCallback f) {
  return NameOf(f, {std::pair<SPathInputCallback, const char*>{MarkInputTaken, "MarkInputTaken"},
                    {MarkInputReleased, "MarkInputReleased"}});
}

std::string CountName(SPathCountCallback f) {
  return NameOf(f, {std::pair<SPathCountCallback, const char*>{ProcessorChannelCount, "ProcessorChannelCount"},
                    {FixedCapacityTwo, "FixedCapacityTwo"},
                    {FixedCapacityFour, "FixedCapacityFour"},
                    {UnitSignalCapability, "UnitSignalCapability"}});
}

std::string FlagName(SPathPortFlagCallback f) {
  return NameOf(f, {std::pair<SPathPortFlagCallback, const char*>{UnitInputCheck, "UnitInputCheck"},
                    {UnitLoopOutputCheck, "UnitLoopOutputCheck"}});
}

// Channel and port numbers: small ones in decimal, packed ones in hexadecimal.
std::string Port(std::int32_t number) {
  // 255 gives "255" and 256 gives "0x100". -1 stays decimal, while lower numbers are shown as
  // unsigned: -2 gives "0xFFFFFFFE".
  if (number >= -1 && number < 0x100) return std::to_string(number);
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(number));
  return text;
}

std::string Kinds(const NumberSet& kinds) {
  // The dash keeps the column filled, so an empty set cannot be mistaken for the text that
  // follows.
  if (kinds.empty()) return "-";
  std::string text;
  for (std::int32_t kind : kinds) text += (text.empty() ? "" : "/") + SignalTypeToText(kind);
  return text;
}

// Ports 1 and 256 give "1,0x100". An empty set gives an empty text, so callers test for that
// before they write " from ".
std::string Numbers(const NumberSet& numbers) {
  std::string text;
  for (std::int32_t number : numbers) text += (text.empty() ? "" : ",") + Port(number);
  return text;
}

// A feeder shows as a cable after the input's own.
void DumpChannels(std::ostream& out, const SPATH_INPUT_LIST* inputs, const SPATH_OUTPUT_LIST* outputs,
                  const SPathDevice* feeder) {
  if (inputs) {
    for (const SPATH_INPUT_DYNAMIC& input : *inputs) {
      out << "  in " << Port(input.logicno) << " " << Kinds(input.support);
      // Only a count other than the usual 1 is written, which keeps the common lines short.
      if (input.outputcount != 1) out << " count " << input.outputcount;
      if (!input.desc.empty()) out << " \"" << input.desc << "\"";
      // A copy, so that the feeder can be added for display without changing the description.
      std::vector<SPATH_HEADWATER> cables = input.headwater;
      // The feeder reaches each input on the channel of the same number: input 3 shows a cable
      // from the feeder's channel 3.
      if (feeder) cables.push_back({feeder->name, feeder->type, input.logicno});
      if (!cables.empty()) {
        out << " <-";
        for (const SPATH_HEADWATER& cable : cables) {
          out << " " << cable.oid << ":" << Port(cable.channel) << "(" << ResTypeToName(cable.type) << ")";
        }
      }
      out << "\n";
    }
  }
  if (outputs) {
    for (const SPATH_OUTPUT_STATIC& output : *outputs) {
      out << "  out " << Port(output.logicno) << " " << Kinds(output.support);
      if (!output.availableinput.empty()) out << " from " << Numbers(output.availableinput);
      out << "\n";
    }
  }
}

void DumpOperations(std::ostream& out, const SPathSwitchDevice& device) {
  std::string line;
  // Every entry starts with a space; the first one is cut off again when the line is written after
  // its two-space indent.
  const auto add = [&](const char* what, const std::string& name) { line += std::string(" ") + what + " " + name; };
  if (device.connect) add("connect", SwitchName(device.connect));
  if (device.disconnect) add("disconnect", SwitchName(device.disconnect));
  if (device.inputTaken) add("taken", InputName(device.inputTaken));
  if (device.inputReleased) add("released", InputName(device.inputReleased));
  // The casts here and below are separate tests, not alternatives: a device of none of these kinds
  // gets just the common entries.
  if (const auto* distributor = dynamic_cast<const SPathDistributor*>(&device)) {
    if (distributor->outputCapacity) add("capacity", CountName(distributor->outputCapacity));
    // Recognised by its answer for 0, not by its address as the other callbacks are, so any
    // function that answers 2 shows under this name.
    if (distributor->second) add("second", distributor->second(0) == 2 ? "DistributorDefaultCallback" : "?");
  }
  if (const auto* unitInterface = dynamic_cast<const SPathCubeInterface*>(&device)) {
    if (unitInterface->capability) add("capability", CountName(unitInterface->capability));
    if (unitInterface->inputCheck) add("input-check", FlagName(unitInterface->inputCheck));
  }
  if (const auto* loop = dynamic_cast<const SPathCubeLoop*>(&device)) {
    if (loop->outputCheck) add("output-check", FlagName(loop->outputCheck));
  }
  if (!line.empty()) out << "  " << line.substr(1) << "\n";
  // The rule has a line of its own and is written even when the device has no operations.
  if (device.rule) out << "  rule " << RuleClassName(*device.rule) << "\n";
}

}  // namespace

std::string DumpDescriptions(const SPATH_DESCRIPTION_LIST& batch) {
  std::ostringstream out;
  for (const auto& description : batch) {
    // typeid on the object itself gives its actual class, so the header shows which kind of
    // description the builder chose, not the base type of the list.
    out << description->name << "  " << ResTypeToName(description->type) << "  \"" << description->model.str() << "\"  "
        << Demangled(typeid(*description)) << "\n";
    if (const auto* signal = dynamic_cast<const SPathSignal*>(description.get())) {
      out << "  output " << SignalTypeToText(signal->output) << "\n";
    }
    if (const auto* device = dynamic_cast<const SPathSwitchDevice*>(description.get())) {
      DumpOperations(out, *device);
      // Either list and the feeder may be null; DumpChannels then leaves that part out.
      DumpChannels(out, device->inputs, device->outputs, device->feeder);
    }
  }
  return out.str();
}

// Nodes and ports come in the order in which the graph's own containers give them.
std::string DumpGraph(const CSPathVistor& graph) {
  std::ostringstream out;
  for (const auto& [name, node] : graph.Devices()) {
    out << name << "  " << ResTypeToName(node->type) << "  \"" << node->model.str() << "\"";
    if (node->inportRule) out << "  rule " << RuleClassName(*node->inportRule);
    out << "\n";
    for (const auto& [port, link] : node->inputs) {
      out << "  in " << Port(port) << " " << Kinds(link.signalTypes);
      // Only the presence of a flag callback is shown here, not its name.
      if (link.portFlag) out << " flagged";
      if (!link.sources.empty()) {
        out << " <-";
        for (const spath_port& source : link.sources) {
          // A source without a name is shown by its match mode after a star: mode 2 at port 5
          // gives "*2:5".
          out << " " << (source.Name().empty() ? "*" + std::to_string(source.MatchMode()) : source.Name()) << ":"
              << Port(source.Port());
        }
      }
      out << "\n";
    }
    for (const auto& [port, link] : node->outputs) {
      out << "  out " << Port(port) << " " << Kinds(link->signalTypes);
      if (link->portFlag) out << " flagged";
      if (!link->inputs.empty()) out << " from " << Numbers(link->inputs);
      out << "\n";
    }
  }
  return out.str();
}

void ExpectMatchesFile(const std::string& text, const std::string& file) {
  const std::filesystem::path path = std::filesystem::path(ZEMB_SPATH_EXPECTED_DIR) / file;
  // Being set is enough, whatever the value, so "0" writes the file too. Nothing is compared in
  // such a run; a second run without the variable does the check.
  if (std::getenv("ZEMB_UPDATE_EXPECTED")) {
    test_support::WriteBytes(path, text);
    return;
  }
  // Checked first so that a new test fails with the way to create its file. The failure ends only
  // this function; the calling test goes on.
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with ZEMB_UPDATE_EXPECTED=1 to write it";
  EXPECT_EQ(text, test_support::ReadBytes(path)) << "differs from " << path;
}
