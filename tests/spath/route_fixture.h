#pragma once
// Hand-made descriptions of signals, matrices and display units, shaped exactly as the description
// builders shape them (a matrix with the record's channel lists and the controller-table switching; a unit
// as its interface, loop and window nodes with ports in the unit's port space), and a runner for a
// window's route search. The descriptions live here only, so that builder output can take their place.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "spath/node_naming.h"
#include "spath/switch_operations.h"
#include "spathgraph/graph_fixture.h"
#include "spathgraph/search_passes.h"

// The records of a display unit that the unit builder reads: its cell, its inputs (with their cables),
// its signal channels, its loop-out channels and its window channels.
struct UnitRecord {
  std::string oid;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::vector<SPATH_INPUT_DYNAMIC> inport;
  std::vector<SPATH_OUTPUT_STATIC> signalchannel;
  std::vector<SPATH_OUTPUT_STATIC> outport;
  std::vector<SPATH_OUTPUT_STATIC> wndchannel;
};

// A unit with one HDMI input (cabled to cable), one signal channel fed from it, one loop-out channel and
// one window channel, the shape a wall's default configuration gives.
inline UnitRecord SimpleUnit(const std::string& oid, std::int32_t x, std::int32_t y, const SPATH_HEADWATER& cable,
                             std::int32_t kind = sigtype::kHdmi) {
  UnitRecord unit{oid, x, y};
  unit.inport = {In(1, {kind}, {cable})};
  unit.signalchannel = {Out(1, {kind}, {1})};
  unit.outport = {Out(0, {kind}, {1})};
  unit.wndchannel = {Out(1, {kind}, {1})};
  return unit;
}

class HandMadeInstallation {
 public:
  // The unit base of a cell: ((y << 8) | x) << 16.
  static std::int32_t Base(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(UnitPortBase(x, y).value());
  }
  static std::int32_t Inner(std::int32_t base, std::int32_t number) { return base | 0x100 | (number & 0xFF); }

  // A matrix as the matrix builder makes it: the record's lists, connect into the controller table.
  void AddMatrix(const std::string& oid, const std::string& model, std::vector<SPATH_INPUT_DYNAMIC> inputs,
                 std::vector<SPATH_OUTPUT_STATIC> outputs) {
    auto matrix = std::make_unique<MySPathDevice<SPathMatrix>>(model, oid);
    matrix->connect = SwitchToControllerTable;
    if (!model.empty() && (model.back() == '*' || model == "Morvane WOB-06")) matrix->disconnect = SwitchToControllerTable;
    matrix->ownInputs = std::move(inputs);
    matrix->ownOutputs = std::move(outputs);
    batch_.push_back(std::move(matrix));
  }
  // A matrix of n inputs and n outputs of one kind; input i is cabled to cables[i - 1] (if given).
  void AddSquareMatrix(const std::string& oid, std::int32_t n, std::vector<SPATH_HEADWATER> cables,
                       std::int32_t kind = sigtype::kHdmi) {
    std::vector<SPATH_INPUT_DYNAMIC> inputs;
    std::vector<SPATH_OUTPUT_STATIC> outputs;
    for (std::int32_t i = 1; i <= n; ++i) {
      std::vector<SPATH_HEADWATER> cable;
      if (static_cast<std::size_t>(i) <= cables.size()) cable.push_back(cables[i - 1]);
      inputs.push_back(In(i, {kind}, cable));
      outputs.push_back(Out(i, {kind}));
    }
    AddMatrix(oid, "MX-" + std::to_string(n), std::move(inputs), std::move(outputs));
  }

  // A display unit as the unit builder makes it (without quarter-picture inputs): interface, loop and
  // window, every port renumbered into the unit's port space. Cables from another unit name that unit's
  // loop; the unit must have been added before (or be this one).
  void AddUnit(const UnitRecord& unit) {
    cells_[unit.oid] = {unit.x, unit.y};
    const std::int32_t base = Base(unit.x, unit.y);
    const auto renumber = [base](const std::set<std::int32_t>& numbers) {
      std::set<std::int32_t> inner;
      for (std::int32_t number : numbers) inner.insert(Inner(base, number));
      return inner;
    };
    auto unitInterface = std::make_unique<MySPathDevice<SPathCubeInterface>>("", kInterfacePrefix + unit.oid);
    unitInterface->connect = SwitchToInterfaceTableOnFirstUse;
    unitInterface->disconnect = SwitchToInterfaceTable;
    unitInterface->capability = UnitSignalCapability;
    unitInterface->inputCheck = UnitInputCheck;
    auto loop = std::make_unique<MySPathDevice<SPathCubeLoop>>("", kLoopPrefix + unit.oid);
    loop->connect = SwitchToLoopTableOnFirstUse;
    loop->disconnect = SwitchToLoopTable;
    loop->outputCheck = UnitLoopOutputCheck;
    auto window = std::make_unique<MySPathDevice<SPathCubeWnd>>("", restype::kUnitWnd, unit.oid);

    for (const SPATH_INPUT_DYNAMIC& input : unit.inport) {
      SPATH_INPUT_DYNAMIC record = In(Inner(base, input.logicno), input.support);
      for (const SPATH_HEADWATER& cable : input.headwater) {
        if (cable.type != restype::kUnit) {
          record.headwater.push_back(cable);
        } else if (const auto cell = cells_.find(cable.oid); cell != cells_.end()) {
          const std::int32_t upstream = Base(cell->second.first, cell->second.second);
          record.headwater.push_back({kLoopPrefix + cable.oid, restype::kUnitLoop, Inner(upstream, cable.channel)});
        }
      }
      unitInterface->ownInputs.push_back(std::move(record));
    }
    for (const SPATH_OUTPUT_STATIC& channel : unit.outport) {
      loop->ownOutputs.push_back(Out(Inner(base, channel.logicno), channel.support, renumber(channel.availableinput)));
    }
    for (const SPATH_OUTPUT_STATIC& channel : unit.signalchannel) {
      const std::int32_t port = Inner(base, channel.logicno);
      unitInterface->ownOutputs.push_back(Out(port, channel.support, renumber(channel.availableinput)));
      loop->ownInputs.push_back(In(port, channel.support, {{kInterfacePrefix + unit.oid, restype::kUnitInterface, port}}));
    }
    for (const SPATH_OUTPUT_STATIC& channel : unit.wndchannel) {
      const std::int32_t port = base | (channel.logicno & 0xFF);
      loop->ownOutputs.push_back(Out(port, channel.support, renumber(channel.availableinput)));
      window->ownInputs.push_back(In(port, channel.support, {{kLoopPrefix + unit.oid, restype::kUnitLoop, port}}));
    }
    batch_.push_back(std::move(unitInterface));
    batch_.push_back(std::move(loop));
    batch_.push_back(std::move(window));
  }

  // Hands the batch to the graph as the finder does when resources are added.
  SPATH_DESCRIPTION_LIST& Batch() { return batch_; }

 private:
  SPATH_DESCRIPTION_LIST batch_;
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> cells_;
};

// A window request's search as the request layer runs it: fresh exclusion sets and a list of marks of
// use that lives until the request is done (here: until Release or the runner's end).
struct WindowSearch {
  SPATH_ROAD_LIST routes;
  SPathNodeSet dead;
  SPathNodePortSet failed;
  SPATH_HOP_LIST holds;

  RESULT_PAIR FromSignal(const std::string& signal, const SPATH_PORT_KEY_SET& sinks) {
    CSPathVistor& graph = CSPathVistor::Instance();
    const SPATH_PORT_KEY source{signal, 0xFFFFFFFFu, 0};
    return SearchSinksByKind(graph, graph.FindDevice(signal), source, sinks, routes, dead, failed, holds);
  }
  void Release() { holds.clear(); }
};

// The sink keys of windows on the given unit window nodes (port 0: only the device counts).
inline SPATH_PORT_KEY_SET Sinks(const std::vector<std::string>& names) {
  SPATH_PORT_KEY_SET sinks;
  for (const std::string& name : names) sinks.insert({name, 0, 0});
  return sinks;
}

// Every output's use count in the graph, by "node:port", only those above 0.
inline std::map<std::string, std::int32_t> UseCounts() {
  std::map<std::string, std::int32_t> counts;
  for (const auto& [name, node] : CSPathVistor::Instance().Devices()) {
    for (const auto& [port, link] : node->outputs) {
      if (link->useCount != 0) counts[name + ":" + std::to_string(port)] = link->useCount;
    }
  }
  return counts;
}
