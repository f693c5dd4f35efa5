// The start's hand-out of the stored resources: every type is listed before the first is handed out, the
// observers of one type find the records of another among those listed instead of reading the store, and
// the work an observer puts off runs once every type has been handed out, or before a change stored
// meanwhile reaches the observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resource_mgr_fixture.h"

namespace {

// An observer that runs the test's own code.
class CallingObserver : public IRESOURCEDELEGATE {
 public:
  explicit CallingObserver(std::function<void(const LORQ_RESOURCE_LIST&)> call) : call_(std::move(call)) {}
  void Invoke(const LORQ_RESOURCE_LIST& resources) override { call_(resources); }

 private:
  std::function<void(const LORQ_RESOURCE_LIST&)> call_;
};

std::shared_ptr<PROCESSOR_RESOURCE> MakeProcessor(const std::string& name) {
  auto processor = std::make_shared<PROCESSOR_RESOURCE>();
  processor->oid = "ZEMB_PROCESSOR." + name;
  processor->name = name;
  processor->type = restype::kProcessor;
  return processor;
}

class StartReplay : public ResourceMgrFixture {
 protected:
  StartReplay() {
    Fake().Put(MakeWall("w"), kWallRoot);
    Fake().Put(MakeProcessor("p"), "ZEMB_PROCESSOR.ROOT.ID");
  }
  void OnAdded(std::int32_t type, std::function<void(const LORQ_RESOURCE_LIST&)> call) {
    manager.AddAddObserver(type, std::make_unique<CallingObserver>(std::move(call)));
  }
  static long StoreLookUps() {
    const auto calls = Fake().Calls();
    return std::count(calls.begin(), calls.end(), "list-oids");
  }
};

TEST_F(StartReplay, ObserversFindTheRecordsOfLaterTypesAmongThoseListed) {
  // Walls (type 7) are handed out before processors (0x1006): their observer looks one up.
  LORQ_RESOURCE_PTR found, lookedUp, elsewhere;
  long storeLookUps = -1;
  OnAdded(restype::kWall, [&](const LORQ_RESOURCE_LIST&) {
    const long before = StoreLookUps();
    found = manager.GetResource(restype::kProcessor, "ZEMB_PROCESSOR.p");
    EXPECT_TRUE(manager.LookUpResource(restype::kProcessor, "ZEMB_PROCESSOR.p", lookedUp).Succeeded());
    EXPECT_FALSE(manager.GetResource(restype::kProcessor, "ZEMB_PROCESSOR.none"));  // not listed: the store says
    EXPECT_TRUE(manager.GetResource(restype::kProcessor, "ZEMB_PROCESSOR.p", false));  // brief: the store's
    storeLookUps = StoreLookUps() - before;
    // Another thread is not the start's: it reads the store.
    std::thread([&] { elsewhere = manager.GetResource(restype::kProcessor, "ZEMB_PROCESSOR.p"); }).join();
  });
  RecordingObserver& processors = Observe(ResourceChange::kAdd, restype::kProcessor, "processors");
  const long before = StoreLookUps();
  manager.ReplayStoredResources();
  ASSERT_EQ(processors.received.size(), 1u);
  EXPECT_EQ(found, processors.received.front());
  EXPECT_EQ(lookedUp, processors.received.front());
  EXPECT_EQ(storeLookUps, 2) << "only the unlisted OID and the brief record come from the store";
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(StoreLookUps() - before, 3);
  // After the start every look-up reads the store.
  EXPECT_TRUE(manager.GetResource(restype::kProcessor, "ZEMB_PROCESSOR.p"));
  EXPECT_EQ(StoreLookUps() - before, 4);
}

TEST_F(StartReplay, WorkPutOffRunsOnceEveryTypeHasBeenHandedOut) {
  std::vector<std::string> events;
  bool elsewhere = true;
  OnAdded(restype::kWall, [&](const LORQ_RESOURCE_LIST&) {
    events.push_back("walls");
    EXPECT_TRUE(manager.DefersUntilReplayed());
    EXPECT_TRUE(manager.DeferUntilReplayed([&] { events.push_back("put off"); }));
    std::thread([&] { elsewhere = manager.DeferUntilReplayed([] {}); }).join();
  });
  OnAdded(restype::kProcessor, [&](const LORQ_RESOURCE_LIST&) { events.push_back("processors"); });
  manager.ReplayStoredResources();
  EXPECT_EQ(events, (std::vector<std::string>{"walls", "processors", "put off"}));
  EXPECT_FALSE(elsewhere);
  EXPECT_FALSE(manager.DefersUntilReplayed());
  EXPECT_FALSE(manager.DeferUntilReplayed([&] { events.push_back("too late"); }));
  EXPECT_EQ(events.size(), 3u);
}

// An observer that stores a change: what was put off runs before the change reaches the observers, and
// from then on look-ups read the store, which may no longer hold what was listed.
TEST_F(StartReplay, AChangeStoredDuringTheHandOutEndsItsShortcuts) {
  std::vector<std::string> events;
  LORQ_RESOURCE_PTR afterChange;
  OnAdded(restype::kWall, [&](const LORQ_RESOURCE_LIST&) {
    EXPECT_TRUE(manager.DeferUntilReplayed([&] { events.push_back("put off"); }));
  });
  manager.AddModifyObserver(restype::kProcessor, std::make_unique<CallingObserver>([&](const LORQ_RESOURCE_LIST&) {
    events.push_back("changed");
  }));
  OnAdded(restype::kProcessor, [&](const LORQ_RESOURCE_LIST& added) {
    events.push_back("processors");
    ASSERT_TRUE(manager.ModifyResource(added.front(), true).Succeeded());
    const long before = StoreLookUps();
    afterChange = manager.GetResource(restype::kProcessor, "ZEMB_PROCESSOR.p");
    EXPECT_EQ(StoreLookUps() - before, 1);
    EXPECT_FALSE(manager.DeferUntilReplayed([&] { events.push_back("too late"); }));
  });
  manager.ReplayStoredResources();
  EXPECT_EQ(events, (std::vector<std::string>{"processors", "put off", "changed"}));
  EXPECT_TRUE(afterChange);
}

}  // namespace
