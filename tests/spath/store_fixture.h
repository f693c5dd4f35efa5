#pragma once
// Start-up as server initialisation runs it: a Resource.db holding the installation, a resource manager
// over it, the finder started on that manager, and the stored resources handed to its observers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "core/vocabularies.h"
#include "platform/debug_output.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "spath/spath_finder.h"
#include "test_support.h"

// Collects the debug output while it lives.
class DebugCapture {
 public:
  DebugCapture() {
    previous_ = platform::SetDebugSink([this](std::string_view line) {
      std::lock_guard guard(lock_);
      lines_.emplace_back(line);
    });
  }
  ~DebugCapture() { platform::SetDebugSink(previous_); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  std::vector<std::string> Lines() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
  platform::DebugSink previous_;
};

class StoreTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    CLORQDB::Instance().SetNoticeLink(nullptr);
    manager = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&path); }, poster);
    manager->LoadProviders();
    ASSERT_TRUE(manager->HasMainProvider());
    finder.SetInportRuleMaker(MakeNamedInportRule);
  }

  // Stores the records, each type into its root group, as the edit dialogs do.
  void Add(const LORQ_RESOURCE_LIST& records) {
    std::map<std::int32_t, LORQ_RESOURCE_LIST> byType;
    for (const auto& record : records) byType[record->type].push_back(record);
    for (const auto& [type, list] : byType) {
      RESOURCE_OPRESULT_LIST results;
      VMSG_LIST messages;
      ASSERT_EQ(manager->AddResources(kLocalAdminOid, GetTypeRootIdName(type), list, results, messages).code, 0u)
          << ResTypeToName(type);
    }
  }
  void Modify(const LORQ_RESOURCE_PTR& record) { ASSERT_TRUE(manager->ModifyResource(record, true).Succeeded()); }
  void Delete(const LORQ_RESOURCE_LIST& records) {
    RESOURCE_OPRESULT_LIST results;
    VMSG_LIST messages;
    ASSERT_TRUE(manager->DeleteResources(kLocalAdminOid, records, results, messages).Succeeded());
  }
  // What server initialisation does: start the finder, then hand it every stored resource.
  void Start() {
    ASSERT_TRUE(finder.Init(*manager).Succeeded());
    manager->ReplayStoredResources();
  }
  // The names of the graph's nodes that contain text.
  std::vector<std::string> NodesNaming(const std::string& text) {
    std::vector<std::string> names;
    for (const auto& [name, node] : graph.Devices()) {
      if (name.find(text) != std::string::npos) names.emplace_back(name);
    }
    return names;
  }
  // "name:port" of the sources of an input, each checked to be the live node of its name.
  std::vector<std::string> Linked(const std::string& node, std::int32_t port) {
    const auto device = graph.FindDevice(node);
    EXPECT_TRUE(device) << node;
    if (!device || !device->FindInLink(port)) return {};
    for (const spath_port& source : device->FindInLink(port)->sources) {
      if (source.GetType() == restype::kSignal) continue;
      EXPECT_EQ(source.Device(), graph.FindDevice(source.Name())) << node << " <- " << source.Name();
      EXPECT_TRUE(source.GetLink()) << node << " <- " << source.Name() << ":" << source.Port();
    }
    return SourcesOf(*device, port);
  }

  test_support::TempFolder folder;
  std::string path;
  RecordingPoster poster;
  ProcessorMgrScope processors;
  CSPathFinder finder{DescriptionBuilders()};
  std::unique_ptr<CLORQResourceMgr> manager;  // dies before the finder its observers call
};

inline std::shared_ptr<SIGNAL_RESOURCE> StoredSignal(const std::string& name, std::int32_t output) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL." + name;
  signal->name = name;
  signal->type = restype::kSignal;
  signal->output = output;
  return signal;
}

// A matrix whose input i is cabled to sources[i - 1] and whose outputs 1 to outputs carry DRGB.
inline std::shared_ptr<MATRIX_RESOURCE> StoredMatrix(const std::string& name,
                                                     const std::vector<SPATH_HEADWATER>& sources,
                                                     std::int32_t outputs) {
  SPATH_INPUT_LIST inputs;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    inputs.push_back(In(static_cast<std::int32_t>(i + 1), {sigtype::kDrgb}, {sources[i]}));
  }
  SPATH_OUTPUT_LIST outs;
  for (std::int32_t i = 1; i <= outputs; ++i) outs.push_back(Out(i, {sigtype::kDrgb}));
  return MakeMatrix(name, "MX-" + std::to_string(sources.size()), std::move(inputs), std::move(outs));
}
