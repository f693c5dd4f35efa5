/*
 * Lets a test run the description builders on hand-made records. The Make functions fill in
 * records, Store files them by type and oid, and Build finds the builder for a record's type and
 * runs it with a context whose lookups go to those stored records. Dump turns the results into
 * text for comparison. For the life of each fixture a recording manager is registered as the
 * processor manager, so calls to it can be checked afterwards.
 */
#pragma once
// Resource records as the store keeps them, a processor manager that notes what it is told, and a build
// context over records the test stores: what the description builders need, without the graph.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "description_dump.h"
#include "rule_naming.h"
#include "spath/description_builders.h"
#include "spath/device_services.h"
#include "spath/inport_rule_map.h"
#include "spath/node_naming.h"
#include "spathgraph/graph_fixture.h"

// Notes every processor added and removed: "add <model> <name> <control>" and "remove <name>".
class RecordingProcessorMgr : public ISPathProcessorMgr {
 public:
  // Succeeds with the same result pair whatever the arguments are, so a test learns what was asked
  // from calls alone.
  RESULT_PAIR AddProcessor(const std::string& model, const std::string& name, const std::string& control) override {
    calls.push_back("add " + model + " " + name + " " + control);
    return {0x1001, result_module::kServer};
  }
  void RemoveProcessor(const std::string& name) override { calls.push_back("remove " + name); }
  // One channel for every processor, and the question is not noted in calls.
  std::int32_t GetChannelCounts(const std::string&, std::int32_t) override { return 1; }

  std::vector<std::string> calls;
};

// Registers a recording processor manager for the life of the object.
struct ProcessorMgrScope {
  // The manager member is built before this body runs and destroyed after the destructor's body,
  // so the registered pointer never refers to a dead object. Copying is deleted because the
  // registration points into this very object.
  ProcessorMgrScope() { SetSPathProcessorMgr(&manager); }
  ~ProcessorMgrScope() { SetSPathProcessorMgr(nullptr); }
  ProcessorMgrScope(const ProcessorMgrScope&) = delete;
  ProcessorMgrScope& operator=(const ProcessorMgrScope&) = delete;
  RecordingProcessorMgr manager;
};

// Record needs the members oid, name, type and model. The oid is derived from type and name, so a
// cable that names this device must spell it the same way.
template <typename Record>
std::shared_ptr<Record> MakeDevice(std::int32_t type, const std::string& name, const std::string& model) {
  auto record = std::make_shared<Record>();
  record->oid = ResTypeToName(type) + "." + name;
  record->name = name;
  record->type = type;
  record->model = model;
  return record;
}

inline std::shared_ptr<MATRIX_RESOURCE> MakeMatrix(const std::string& name, const std::string& model,
                                                   SPATH_INPUT_LIST inputs, SPATH_OUTPUT_LIST outputs) {
  auto matrix = MakeDevice<MATRIX_RESOURCE>(restype::kMatrix, name, model);
  matrix->inport = std::move(inputs);
  matrix->outport = std::move(outputs);
  return matrix;
}

inline PRO_DISPLAY_ITEM Display(const std::string& ip, std::int32_t slot, std::int32_t channel,
                                GRID_POINT cube = {0, 0}) {
  PRO_DISPLAY_ITEM entry;
  entry.ip = ip;
  entry.slot = slot;
  entry.channel = channel;
  entry.cube = cube;
  return entry;
}

// A processor of a 2 x 2 block of 1920 x 1080 cells on a 4 x 3 wall.
inline std::shared_ptr<PROCESSOR_RESOURCE> MakeProcessor(const std::string& name, const std::string& model,
                                                         SPATH_INPUT_LIST inputs,
                                                         std::vector<PRO_DISPLAY_ITEM> displays,
                                                         SPATH_OUTPUT_LIST outputs = {}) {
  auto processor = MakeDevice<PROCESSOR_RESOURCE>(restype::kProcessor, name, model);
  processor->ctrlstring = "tcp://10.0.0.5:9000/?id=1";
  processor->row = 3;
  processor->column = 4;
  processor->unitwidth = 1920;
  processor->unitheight = 1080;
  // Both corners belong to the block: 1 to 2 one way and 0 to 1 the other give 2 x 2 cells, 3840 x
  // 2160 pixels in all.
  processor->beginindex = {1, 0};
  processor->endindex = {2, 1};
  processor->commversion = "2.1.0";
  processor->inport = std::move(inputs);
  processor->outport = std::move(outputs);
  processor->display = std::move(displays);
  return processor;
}

#include "wall_units.h"

// ---- builders without the graph ----

class BuilderTest : public ::testing::Test {
 protected:
  // A second record with the same type and oid replaces the first. The pointer is shared, so a
  // later change to the record is seen by builders too.
  void Store(const LORQ_RESOURCE_PTR& record) { stored[{record->type, record->oid}] = record; }

  // The context refers to this fixture through the captured this and the address of rules, so it
  // must not outlive the test. A record that was not stored is looked up as null.
  SPathBuildContext Context() {
    SPathBuildContext context;
    context.getResource = [this](std::int32_t type, const std::string& oid) -> LORQ_RESOURCE_PTR {
      const auto found = stored.find({type, oid});
      return found == stored.end() ? nullptr : found->second;
    };
    context.makeRule = MakeNamedInportRule;
    context.rules = &rules;
    return context;
  }
  // The descriptions the program's builder of the record's type makes.
  SPATH_DESCRIPTION_LIST Build(const LORQ_RESOURCE_PTR& record) {
    SPATH_DESCRIPTION_LIST batch;
    const auto entry = DescriptionBuilders().find(record->type);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. For a type without a builder the test fails and the batch comes back empty.
    EXPECT_NE(entry, DescriptionBuilders().end());
    if (entry != DescriptionBuilders().end()) {
      EXPECT_TRUE(entry->second.build(record, batch, Context()));
    }
    return batch;
  }
  // The descriptions of several records, one dump.
  std::string Dump(const LORQ_RESOURCE_LIST& records) {
    std::string text;
    for (const auto& record : records) text += DumpDescriptions(Build(record));
    return text;
  }
  std::vector<std::string> Names(const SPATH_DESCRIPTION_LIST& batch) {
    std::vector<std::string> names;
    for (const auto& description : batch) names.push_back(description->name);
    return names;
  }

  std::map<std::pair<std::int32_t, std::string>, LORQ_RESOURCE_PTR> stored;
  // Shared by every Context of one test, so rules that one Build adds are still there for the
  // next.
  CInportRuleMap rules;
  ProcessorMgrScope processors;
};
