// The finder: start-up, the resource observers, deletion, and the input-port rules.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/device_records.h"
#include "spath/finder_component.h"
#include "spath/spath_finder.h"
#include "spath/wall_route_finder.h"
#include "spathgraph/callback_context.h"
#include "wall/spath_owner_view.h"
#include "spath_fixture.h"
#include "spathgraph/spath_fakes.h"

namespace {

int matrixBuilds = 0;
int signalBuilds = 0;
bool lockFreeWhileBuilding = true;
CSPathFinder* building = nullptr;

std::vector<std::string> SplitParts(const std::string& oid) {
  return {"part|" + oid, oid + "|tail", "INTERFACE|" + oid, "LOOP|" + oid, "LOOP|2|" + oid, "INTERFACE|"};
}

// Matrices: one description over the record's own lists; a model "split" adds the nodes of SplitParts.
bool BuildMatrix(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext&) {
  const auto matrix = RecordCast<MATRIX_RESOURCE>(record);
  if (!matrix) return false;
  ++matrixBuilds;
  if (building) {
    lockFreeWhileBuilding = lockFreeWhileBuilding && building->try_lock();
    if (lockFreeWhileBuilding) building->unlock();
  }
  auto description = std::make_unique<MySPathDevice<SPathMatrix>>(matrix->model, matrix->oid);
  description->inputs = &matrix->inport;
  description->outputs = &matrix->outport;
  batch.push_back(std::move(description));
  if (matrix->model == "split") {
    // Parts named before and after the OID, and as a unit's parts are: the finder keeps the names of
    // every kind for removal.
    for (const std::string& name : SplitParts(matrix->oid)) {
      batch.push_back(std::make_unique<MySPathDevice<SPathMatrix>>("", name));
    }
  }
  return true;
}

bool BuildSignal(const LORQ_RESOURCE_PTR&, SPATH_DESCRIPTION_LIST&, const SPathBuildContext&) {
  ++signalBuilds;
  return true;
}

const SPathDescriptionBuilderTable kBuilders{
    {restype::kSignal, {BuildSignal}}, {restype::kMatrix, {BuildMatrix}}, {restype::kDistributor, {}}};

std::shared_ptr<MATRIX_RESOURCE> Matrix(const std::string& oid, const std::string& model = "MX") {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = oid;
  matrix->type = restype::kMatrix;
  matrix->model = model;
  matrix->outport = {Out(1, {sigtype::kHdmi})};
  return matrix;
}

std::shared_ptr<LORQ_RESOURCE> Signal(const std::string& oid) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = oid;
  signal->type = restype::kSignal;
  return signal;
}

class Finder : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    matrixBuilds = signalBuilds = 0;
    lockFreeWhileBuilding = true;
    building = &finder;
  }
  void TearDown() override {
    building = nullptr;
    GraphTest::TearDown();
  }
  void Notify(const LORQ_RESOURCE_LIST& resources, ResourceChange change) {
    std::map<std::int32_t, LORQ_RESOURCE_LIST> byType;
    for (const auto& resource : resources) byType[resource->type].push_back(resource);
    observed.manager.NotifyObservers(byType, change);
  }

  ObservedManager observed;
  CSPathFinder finder{kBuilders};
};

TEST_F(Finder, StartsOnceAndObservesEveryBuiltTypeButSignals) {
  EXPECT_FALSE(finder.IsEnabled());
  EXPECT_EQ(finder.Init(observed.manager), (RESULT_PAIR{0, result_module::kSignalPath}));
  EXPECT_TRUE(finder.IsEnabled());
  EXPECT_EQ(finder.Init(observed.manager), (RESULT_PAIR{0, result_module::kSignalPath}));
  Notify({Matrix("ZEMB_MATRIX.m"), Signal("ZEMB_SIGNAL.s")}, ResourceChange::kAdd);
  EXPECT_EQ(matrixBuilds, 1);  // one set of observers, however often the finder was started
  EXPECT_EQ(signalBuilds, 0);
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.m"));
  EXPECT_TRUE(lockFreeWhileBuilding);
  Notify({Matrix("ZEMB_MATRIX.m")}, ResourceChange::kModify);
  EXPECT_EQ(matrixBuilds, 2);
}

TEST_F(Finder, RecordsOfAnotherClassLeaveTheGraphAndTheLockAlone) {
  finder.Init(observed.manager);
  auto stranger = std::make_shared<MDEVICE_RESOURCE>();
  stranger->oid = "ZEMB_MATRIX.x";
  stranger->type = restype::kMatrix;
  std::lock_guard held(finder);
  auto done = std::async(std::launch::async, [&] { finder.OnResourcesAdded({stranger}); });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(graph.FindDevice("ZEMB_MATRIX.x"));
}

// A long addition (the start replays every stored device in one) goes into the graph in steps; every
// device's nodes are there afterwards, and a cable between devices of different steps, either way,
// reaches the output of its device's node.
TEST_F(Finder, ALongAdditionLinksCablesBetweenItsDevicesWhateverTheirPlace) {
  finder.Init(observed.manager);
  constexpr int kDevices = 300;
  const auto name = [](int i) { return "ZEMB_MATRIX.m" + std::to_string(i); };
  LORQ_RESOURCE_LIST matrices;
  for (int i = 0; i < kDevices; ++i) {
    auto matrix = Matrix(name(i), i % 2 ? "split" : "MX");
    const int feeder = i == 0 ? kDevices - 1 : 0;
    matrix->inport = {In(1, {sigtype::kHdmi}, {{name(feeder), restype::kMatrix, 1}})};
    matrices.push_back(matrix);
  }
  Notify(matrices, ResourceChange::kAdd);
  EXPECT_EQ(matrixBuilds, kDevices);
  for (int i = 0; i < kDevices; ++i) {
    const auto node = graph.FindDevice(name(i));
    ASSERT_TRUE(node) << name(i);
    EXPECT_EQ(static_cast<bool>(graph.FindDevice("part|" + name(i))), i % 2 == 1) << name(i);
    const inport_link_channel* input = node->FindInLink(1);
    ASSERT_TRUE(input) << name(i);
    ASSERT_EQ(input->sources.size(), 1u) << name(i);
    const auto feeder = graph.FindDevice(name(i == 0 ? kDevices - 1 : 0));
    EXPECT_EQ(input->sources.begin()->Device(), feeder) << name(i);
    EXPECT_EQ(input->sources.begin()->GetLink(), feeder->GetOutLink(1)) << name(i);
  }
}

TEST_F(Finder, DeletionRemovesEveryNodeBuiltFromTheResource) {
  finder.Init(observed.manager);
  Notify({Matrix("ZEMB_MATRIX.m", "split"), Matrix("ZEMB_MATRIX.n")}, ResourceChange::kAdd);
  std::vector<CSPathDevicePtr> parts;
  for (const std::string& name : SplitParts("ZEMB_MATRIX.m")) {
    parts.push_back(graph.FindDevice(name));
    ASSERT_TRUE(parts.back()) << name;
  }
  Notify({Matrix("ZEMB_MATRIX.m", "split")}, ResourceChange::kDelete);
  EXPECT_FALSE(graph.FindDevice("ZEMB_MATRIX.m"));
  for (const auto& part : parts) {
    EXPECT_FALSE(graph.FindDevice(part->name)) << part->name;
    EXPECT_TRUE(part->disabled) << part->name;
  }
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.n"));
  Notify({Matrix("ZEMB_MATRIX.m", "split")}, ResourceChange::kDelete);  // again: nothing left to remove
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.n"));

  // Each resource of one notification is recorded with its own nodes only: deleting a later one leaves
  // those of the ones before (but the name they share).
  Notify({Matrix("ZEMB_MATRIX.p", "split"), Matrix("ZEMB_MATRIX.q", "split"), Matrix("ZEMB_MATRIX.r", "split")},
         ResourceChange::kAdd);
  Notify({Matrix("ZEMB_MATRIX.r", "split")}, ResourceChange::kDelete);
  for (const char* oid : {"ZEMB_MATRIX.p", "ZEMB_MATRIX.q"}) {
    EXPECT_TRUE(graph.FindDevice(oid)) << oid;
    for (const std::string& name : SplitParts(oid)) {
      if (name != "INTERFACE|") {
        EXPECT_TRUE(graph.FindDevice(name)) << name;
      }
    }
  }
}

TEST_F(Finder, AChangeRemovesThePartsNoLongerBuilt) {
  finder.Init(observed.manager);
  Notify({Matrix("ZEMB_MATRIX.m", "split")}, ResourceChange::kAdd);
  Notify({Matrix("ZEMB_MATRIX.m", "plain")}, ResourceChange::kModify);
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.m"));
  for (const std::string& name : SplitParts("ZEMB_MATRIX.m")) EXPECT_FALSE(graph.FindDevice(name)) << name;

  // Several at once, in any order, among devices the change leaves alone and new ones: each keeps only
  // what its latest record builds.
  Notify({Matrix("ZEMB_MATRIX.a", "split"), Matrix("ZEMB_MATRIX.b"), Matrix("ZEMB_MATRIX.c", "split"),
          Matrix("ZEMB_MATRIX.d", "split"), Matrix("ZEMB_MATRIX.e"), Matrix("ZEMB_MATRIX.f", "split")},
         ResourceChange::kAdd);
  Notify({Matrix("ZEMB_MATRIX.f", "plain"), Matrix("ZEMB_MATRIX.a", "plain"), Matrix("ZEMB_MATRIX.bb", "split"),
          Matrix("ZEMB_MATRIX.d", "plain"), Matrix("ZEMB_MATRIX.c", "split")},
         ResourceChange::kModify);
  for (const auto& [oid, split] : {std::pair{"ZEMB_MATRIX.a", false}, std::pair{"ZEMB_MATRIX.bb", true},
                                   std::pair{"ZEMB_MATRIX.c", true}, std::pair{"ZEMB_MATRIX.d", false},
                                   std::pair{"ZEMB_MATRIX.f", false}}) {
    EXPECT_TRUE(graph.FindDevice(oid)) << oid;
    for (const std::string& name : SplitParts(oid)) {
      if (name != "INTERFACE|") {
        EXPECT_EQ(graph.FindDevice(name) != nullptr, split) << name;
      }
    }
  }
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.b") && graph.FindDevice("ZEMB_MATRIX.e"));
  // What the change recorded is what a deletion takes away.
  Notify({Matrix("ZEMB_MATRIX.c"), Matrix("ZEMB_MATRIX.bb")}, ResourceChange::kDelete);
  for (const std::string& name : SplitParts("ZEMB_MATRIX.c")) EXPECT_FALSE(graph.FindDevice(name)) << name;
  for (const std::string& name : SplitParts("ZEMB_MATRIX.bb")) EXPECT_FALSE(graph.FindDevice(name)) << name;
}

// A long addition goes into the graph a few devices at a time, unless it lists one OID twice: then the
// parts of both records stay, as they do in a short one.
TEST_F(Finder, ALongAdditionThatListsAnOidTwiceKeepsThePartsOfBoth) {
  finder.Init(observed.manager);
  LORQ_RESOURCE_LIST resources{Matrix("ZEMB_MATRIX.m", "split")};
  for (int i = 0; i < 100; ++i) resources.push_back(Matrix("ZEMB_MATRIX." + std::to_string(i)));
  resources.push_back(Matrix("ZEMB_MATRIX.m", "plain"));
  Notify(resources, ResourceChange::kAdd);
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.m"));
  EXPECT_TRUE(graph.FindDevice("part|ZEMB_MATRIX.m"));
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.m|tail"));
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.99"));
}

TEST_F(Finder, ANotificationOfABatchLinksItsDevicesInAnyOrder) {
  finder.Init(observed.manager);
  auto down = Matrix("ZEMB_MATRIX.down");
  down->inport = {In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.up", restype::kMatrix, 1}})};
  Notify({down, Matrix("ZEMB_MATRIX.up")}, ResourceChange::kAdd);
  const auto node = graph.FindDevice("ZEMB_MATRIX.down");
  ASSERT_TRUE(node);
  const spath_port& source = *node->FindInLink(1)->sources.begin();
  EXPECT_EQ(source.Device(), graph.FindDevice("ZEMB_MATRIX.up"));
}

TEST_F(Finder, RuleNamesAreCheckedAgainstTheDevicesOwnRule) {
  auto rule = std::make_shared<FakeInportRule>();
  rule->acceptedNames = {"IPC-1"};
  finder.InportRules().Update("ZEMB_PROCESSOR.p", [&](const auto&) { return rule; });
  EXPECT_EQ(finder.CheckRuleName("ZEMB_PROCESSOR.p", "IPC-1"), (RESULT_PAIR{0, result_module::kServer}));
  EXPECT_EQ(finder.CheckRuleName("ZEMB_PROCESSOR.p", "IPC-2"), (RESULT_PAIR{0x3007, result_module::kServer}));
  EXPECT_EQ(finder.CheckRuleName("ZEMB_PROCESSOR.q", "IPC-1"), (RESULT_PAIR{0x3007, result_module::kServer}));
}

TEST_F(Finder, TheWindowEngineReachesTheFindersRulesAndTracesItsGraph) {
  auto rule = std::make_shared<FakeInportRule>();
  rule->acceptedNames = {"IPC-1"};
  finder.InportRules().Update("ZEMB_PROCESSOR.p", [&](const auto&) { return rule; });
  CSPathWallRoutes adapter(finder, graph);
  ISPathFinder& engineFinder = adapter;
  EXPECT_EQ(engineFinder.CheckRuleName("ZEMB_PROCESSOR.p", "IPC-1"), (RESULT_PAIR{0, result_module::kServer}));
  EXPECT_EQ(engineFinder.CheckRuleName("ZEMB_PROCESSOR.p", "IPC-2"), (RESULT_PAIR{0x3007, result_module::kServer}));
  EXPECT_EQ(engineFinder.CheckRuleName("ZEMB_PROCESSOR.q", "IPC-1"), (RESULT_PAIR{0x3007, result_module::kServer}));

  finder.Init(observed.manager);
  auto down = Matrix("ZEMB_MATRIX.down");
  down->inport = {In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.up", restype::kMatrix, 1}})};
  Notify({down, Matrix("ZEMB_MATRIX.up")}, ResourceChange::kAdd);
  SPATH_ROAD_LIST traced;
  std::lock_guard held(engineFinder);
  engineFinder.TraceRouteAtPort("ZEMB_MATRIX.down", 1, traced);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].dest.oid, "ZEMB_MATRIX.down");
  EXPECT_EQ(traced[0].dest.channel, 1);
  engineFinder.TraceRouteAtPort("ZEMB_MATRIX.none", 1, traced);
  EXPECT_EQ(traced.size(), 1u);
}

// The window engine marks a window's routes in use and frees them while it holds the finder's lock, which
// is not recursive: the finder's two calls must not take it again.
TEST_F(Finder, RoutesAreUsedAndFreedUnderTheLockTheirCallerHolds) {
  SPATH_DESCRIPTION_LIST batch;
  batch.push_back(MatrixDescription("ZEMB_MATRIX.m", {{"ZEMB_SIGNAL.s", restype::kSignal, -1}, {}}));
  graph.AddDevices(batch);
  SPATH_ROAD road;
  road.src = {"ZEMB_SIGNAL.s", restype::kSignal, -1, sigtype::kHdmi, ""};
  road.routing = {{"ZEMB_MATRIX.m", restype::kMatrix, 1, sigtype::kHdmi, 2, sigtype::kHdmi, "MX-44"}};
  road.dest = {"ZEMB_MDEVICE.w", restype::kMDevice, 1, sigtype::kHdmi, ""};
  const auto useCount = [&] { return graph.FindDevice("ZEMB_MATRIX.m")->GetOutLink(2)->useCount; };
  SPATH_SWITCH_MAP controller;
  SPATH_CALLBACK_CONTEXT context;
  context.tables[spath_table::kController] = &controller;

  std::future<RESULT_PAIR> done;  // declared first: the lock goes before the call is waited for
  std::unique_lock held(finder);
  done = std::async(std::launch::async, [&] { return finder.UseRoutes({&road}, &context); });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "UseRoutes took the lock";
  EXPECT_EQ(done.get(), (RESULT_PAIR{0, result_module::kSignalPath}));
  EXPECT_EQ(useCount(), 1);
  EXPECT_EQ(controller, (SPATH_SWITCH_MAP{{"ZEMB_MATRIX.m", {{1, {2}}}}}));
  done = std::async(std::launch::async, [&] { return finder.FreeRoutes({&road}, &context); });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "FreeRoutes took the lock";
  EXPECT_EQ(done.get(), (RESULT_PAIR{0, result_module::kSignalPath}));
  EXPECT_EQ(useCount(), 0);

  // The engine's adapter goes the same way, its switch tables in the context's places.
  CSPathWallRoutes adapter(finder, graph);
  ISPathVistor& engineRoutes = adapter;
  DEVICE_SWITCH_MAP matrices;
  SPATH_OWNER_VIEW owner;
  owner.maps[SPATH_OWNER_VIEW::kMatrixSlot] = &matrices;
  EXPECT_TRUE(engineRoutes.SetRoutesInUse({road}, &owner, false).Succeeded());
  EXPECT_EQ(useCount(), 1);
  EXPECT_EQ(matrices.size(), 1u);
  EXPECT_TRUE(engineRoutes.SetRoutesInUse({road}, nullptr, true).Succeeded());
  EXPECT_EQ(useCount(), 0);
}

TEST_F(Finder, TheComponentTakesDownOnlyAFinderThatCameUp) {
  CSPathFinderComponent component(finder, observed.manager);
  component.Uninit();  // never started: the graph stays
  EXPECT_TRUE(graph.FindDevice("?IpVideo?"));
  EXPECT_TRUE(component.Init().Succeeded());
  component.Uninit();
  EXPECT_TRUE(graph.Devices().empty());
  EXPECT_TRUE(finder.IsEnabled());  // shut-down keeps the flag
}

}  // namespace
