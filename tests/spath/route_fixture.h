#pragma once
// Installations of signals, matrices and display units given as resource records and built into the graph
// by the program's description builders, and a runner for a window's route search.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "spath/description_builders.h"
#include "spath/node_naming.h"
#include "spathgraph/graph_fixture.h"
#include "spathgraph/search_passes.h"

// A route as "name:in>out" hops with ports in hexadecimal, source side first, with its ends.
inline std::string DescribeRoute(const SPATH_ROAD& road) {
  const auto hex = [](std::int32_t port) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(port));
    return std::string(text);
  };
  std::string text = road.src.oid + " |";
  for (const SPATH_ROUTING& hop : road.routing) text += " " + hop.oid + ":" + hex(hop.inport) + ">" + hex(hop.outport);
  return text + " | " + road.dest.oid + ":" + hex(road.dest.channel);
}
inline std::vector<std::string> Described(const SPATH_ROAD_LIST& roads) {
  std::vector<std::string> texts;
  for (const SPATH_ROAD& road : roads) texts.push_back(DescribeRoute(road));
  return texts;
}

// A display unit record with one input (cabled to cable), one signal channel fed from it, one loop-out
// channel and one window channel, each numbered 1 but the loop-out 0.
inline std::shared_ptr<CUBE_RESOURCE> SimpleUnit(const std::string& oid, std::int32_t x, std::int32_t y,
                                                 const SPATH_HEADWATER& cable, std::int32_t kind = sigtype::kHdmi) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->oid = oid;
  unit->type = restype::kUnit;
  unit->model = "T-707";
  unit->index = {x, y};
  unit->inport = {In(1, {kind}, {cable})};
  unit->signalchannel = {Out(1, {kind}, {1})};
  unit->outport = {Out(0, {kind}, {1})};
  unit->wndchannel = {Out(1, {kind}, {1})};
  return unit;
}

// Resource records of an installation, turned into descriptions by the program's description builders.
class BuiltInstallation {
 public:
  // The unit base of a cell: ((y << 8) | x) << 16.
  static std::int32_t Base(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(UnitPortBase(x, y).value());
  }

  void Add(const LORQ_RESOURCE_PTR& record) {
    stored_[{record->type, record->oid}] = record;
    order_.push_back(record);
  }
  // A matrix record with the given channel lists.
  void AddMatrix(const std::string& oid, const std::string& model, SPATH_INPUT_LIST inputs, SPATH_OUTPUT_LIST outputs) {
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->oid = oid;
    matrix->type = restype::kMatrix;
    matrix->model = model;
    matrix->inport = std::move(inputs);
    matrix->outport = std::move(outputs);
    Add(matrix);
  }
  // A matrix of n inputs and n outputs of one kind; input i is cabled to cables[i - 1] (if given).
  void AddSquareMatrix(const std::string& oid, std::int32_t n, std::vector<SPATH_HEADWATER> cables,
                       std::int32_t kind = sigtype::kHdmi) {
    SPATH_INPUT_LIST inputs;
    SPATH_OUTPUT_LIST outputs;
    for (std::int32_t i = 1; i <= n; ++i) {
      std::vector<SPATH_HEADWATER> cable;
      if (static_cast<std::size_t>(i) <= cables.size()) cable.push_back(cables[i - 1]);
      inputs.push_back(In(i, {kind}, cable));
      outputs.push_back(Out(i, {kind}));
    }
    AddMatrix(oid, "MX-" + std::to_string(n), std::move(inputs), std::move(outputs));
  }

  // The descriptions of every record added, in the order added, as the finder's builders make them. The
  // records stay with the installation (descriptions may point into them).
  SPATH_DESCRIPTION_LIST& Batch() {
    batch_.clear();
    SPathBuildContext context;
    context.getResource = [this](std::int32_t type, const std::string& oid) -> LORQ_RESOURCE_PTR {
      const auto found = stored_.find({type, oid});
      return found == stored_.end() ? nullptr : found->second;
    };
    for (const auto& record : order_) {
      const auto entry = DescriptionBuilders().find(record->type);
      EXPECT_NE(entry, DescriptionBuilders().end()) << record->oid;
      if (entry != DescriptionBuilders().end() && entry->second.build) entry->second.build(record, batch_, context);
    }
    return batch_;
  }
  // Builds every record into the graph, all missing nodes first, as the finder does for added resources.
  void Into(CSPathVistor& graph) {
    SPATH_DESCRIPTION_LIST& batch = Batch();
    graph.AddMissingDevices(batch);
    graph.AddDevices(batch);
  }

 private:
  std::map<std::pair<std::int32_t, std::string>, LORQ_RESOURCE_PTR> stored_;
  LORQ_RESOURCE_LIST order_;
  SPATH_DESCRIPTION_LIST batch_;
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
      if (link->useCount != 0) counts[std::string(name) + ":" + std::to_string(port)] = link->useCount;
    }
  }
  return counts;
}
