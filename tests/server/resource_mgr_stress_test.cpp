/*
 * Puts one manager over the fake provider under load from four threads: the main thread adds,
 * modifies and deletes signals, a worker modifies one wall and stores scripts, and two readers run
 * look-ups and listings until told to stop. The observers count the records they are handed. Once
 * all threads are joined, the counts, the stored signals and the posted messages must add up
 * exactly, so a lost or doubled change shows as a wrong number.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "resource_mgr_fixture.h"

namespace {

// Counts records and not calls. The counter is atomic because an observer may run on any thread
// that makes a change.
class CountingObserver : public IRESOURCEDELEGATE {
 public:
  explicit CountingObserver(std::atomic<int>& count) : count_(count) {}
  void Invoke(const LORQ_RESOURCE_LIST& resources) override { count_ += static_cast<int>(resources.size()); }

 private:
  std::atomic<int>& count_;
};

class ResourceMgrStress : public ResourceMgrFixture {};

// The main thread changes resources while a plan worker reads and changes others at the same time.
TEST_F(ResourceMgrStress, MainThreadAndWorkersAtOnce) {
  constexpr int kSignals = 150;
  constexpr int kWorkerChanges = 100;
  std::atomic<int> added{0}, modified{0}, deleted{0}, walls{0};
  manager.AddAddObserver(restype::kSignal, std::make_unique<CountingObserver>(added));
  manager.AddModifyObserver(restype::kSignal, std::make_unique<CountingObserver>(modified));
  manager.AddDeleteObserver(restype::kSignal, std::make_unique<CountingObserver>(deleted));
  manager.AddModifyObserver(restype::kWall, std::make_unique<CountingObserver>(walls));
  // Put straight into the fake and not through the manager, so the wall count starts at zero and
  // ends at the worker's 100 changes.
  Fake().Put(MakeWall("plan-wall"), kWallRoot);
  Fake().scripts["m"] = "s";

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  auto reader = [&] {
    while (!done) {
      manager.GetResource(restype::kSignal, "ZEMB_SIGNAL.s" + std::to_string(reads % kSignals));
      LORQ_RESOURCE_LIST found;
      RESOURCE_OPRESULT_LIST results;
      manager.QueryResources({MakeSignal("s1", 1), std::make_shared<LORQ_RESOURCE>("", 3, "s2")}, restype::kSignal, true,
                             found, results);
      LORQ_RESOURCE_LIST all;
      manager.EnumAllResources(restype::kSignal, false, all);
      manager.IsIncompatibleApp("\"x.exe\" y");
      KEYED_TEXT_LIST rows{{"m", ""}};
      manager.GetResData("SCRIPT_MATRIX", rows);
      ++reads;
    }
  };
  std::thread readers[] = {std::thread(reader), std::thread(reader)};
  std::thread planWorker([&] {
    for (int i = 0; i < kWorkerChanges; ++i) {
      EXPECT_TRUE(manager.ModifyResource(MakeWall("plan-wall"), true).Succeeded());
      manager.SetResData("SCRIPT_MATRIX", {{"m", "s" + std::to_string(i)}});
    }
  });

  for (int i = 0; i < kSignals; ++i) {
    RESOURCE_OPRESULT_LIST results;
    VMSG_LIST messages;
    const auto signal = MakeSignal("s" + std::to_string(i), sigtype::kVideo);
    EXPECT_TRUE(manager.AddResources(kLocalAdminOid, kSignalRoot, {signal}, results, messages).Succeeded());
    EXPECT_TRUE(manager.ModifyResource(signal, true).Succeeded());
    // Deletes s0, s3 up to s147: 50 signals, which is what (150 + 2) / 3 gives below, and 100 stay
    // stored.
    if (i % 3 == 0) {
      EXPECT_TRUE(manager.DeleteResources(kLocalAdminOid, {signal}, results, messages).Succeeded());
    }
    // Reloads the list at 0, 50 and 100 while the readers are asking IsIncompatibleApp.
    if (i % 50 == 0) LoadIncompatibleApps({"x.exe"});
  }
  // The worker is joined before the flag is set, so the readers keep running through all of its
  // changes.
  planWorker.join();
  done = true;
  for (auto& thread : readers) thread.join();

  EXPECT_EQ(added, kSignals);
  EXPECT_EQ(modified, kSignals);
  EXPECT_EQ(deleted, (kSignals + 2) / 3);
  EXPECT_EQ(walls, kWorkerChanges);
  EXPECT_EQ(static_cast<int>(Fake().stored[restype::kSignal].size()), kSignals - (kSignals + 2) / 3);
  // 150 additions, 150 modifications, 50 deletions and 100 wall changes make 450 messages. The
  // script writes add none.
  EXPECT_EQ(static_cast<int>(poster.taken.size()), kSignals * 2 + (kSignals + 2) / 3 + kWorkerChanges);
  EXPECT_GT(reads, 0);
}

}  // namespace
