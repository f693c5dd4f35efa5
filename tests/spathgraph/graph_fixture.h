#pragma once
// Every test starts from an empty graph with its built-in nodes and a host whose resources the test
// stores; the graph is emptied again afterwards.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "spathgraph/port_records.h"
#include "spathgraph/spath_vistor.h"

// The host's resource lookup over records the test stores.
class FakeHost {
 public:
  void AddSignal(const std::string& oid, std::int32_t kind, const std::string& model = "") {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = oid;
    signal->type = restype::kSignal;
    signal->output = kind;
    signal->model = model;
    records[{restype::kSignal, oid}] = signal;
  }
  void AddProcessor(const std::string& oid, const std::string& model, NumberSet inputKinds) {
    auto processor = std::make_shared<PROCESSOR_RESOURCE>();
    processor->oid = oid;
    processor->type = restype::kProcessor;
    processor->model = model;
    SPATH_INPUT_DYNAMIC input;
    input.logicno = 1;
    input.support = std::move(inputKinds);
    processor->inport.push_back(input);
    records[{restype::kProcessor, oid}] = processor;
  }
  CSPathVistor::ResourceLookup Lookup() {
    return [this](std::int32_t type, const std::string& oid, std::int32_t, LORQ_RESOURCE_PTR& out) {
      ++lookups;
      const auto found = records.find({type, oid});
      if (found == records.end()) return RESULT_PAIR{0x2006, result_module::kServer};
      out = found->second;
      return RESULT_PAIR{0, result_module::kServer};
    };
  }

  std::map<std::pair<std::int32_t, std::string>, LORQ_RESOURCE_PTR> records;
  int lookups = 0;
};

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph.ClearGraph();
    graph.Init(host.Lookup());
  }
  void TearDown() override {
    graph.ClearGraph();
    graph.SetResourceLookup(nullptr);
  }

  CSPathVistor& graph = CSPathVistor::Instance();
  FakeHost host;
};

// The sources of an input as "name:port" texts, in set order.
inline std::vector<std::string> SourcesOf(const CSPathDevice& node, std::int32_t port) {
  std::vector<std::string> texts;
  const inport_link_channel* link = node.FindInLink(port);
  if (!link) return texts;
  for (const spath_port& source : link->sources) {
    texts.push_back(source.Name() + ":" + std::to_string(source.Port()));
  }
  return texts;
}
