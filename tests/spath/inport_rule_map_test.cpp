#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "spath/inport_rule_map.h"
#include "spathgraph/spath_fakes.h"

namespace {

TEST(InportRuleMap, KeepsOneRulePerDeviceAndLetsTheMakerDecide) {
  CInportRuleMap map;
  const auto first = std::make_shared<FakeInportRule>();
  EXPECT_EQ(map.Update("ZEMB_MATRIX.m", [&](const auto& stored) {
              EXPECT_EQ(stored, nullptr);
              return first;
            }),
            first);
  // A maker that keeps the stored rule answers it; one that refuses answers null and leaves it in place.
  EXPECT_EQ(map.Update("ZEMB_MATRIX.m", [](const auto& stored) { return stored; }), first);
  EXPECT_EQ(map.Update("ZEMB_MATRIX.m", [](const auto&) { return std::shared_ptr<CInportRule>(); }), nullptr);
  EXPECT_EQ(map.Find("ZEMB_MATRIX.m"), first);
  // A refusal for a device without a rule leaves no empty entry behind.
  EXPECT_EQ(map.Update("ZEMB_MATRIX.n", [](const auto&) { return std::shared_ptr<CInportRule>(); }), nullptr);
  EXPECT_EQ(map.Find("ZEMB_MATRIX.n"), nullptr);
  EXPECT_EQ(map.Size(), 1u);
}

TEST(InportRuleMap, ChangesFromSeveralThreadsAreAllKept) {
  CInportRuleMap map;
  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&map, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string oid = "ZEMB_PROCESSOR." + std::to_string(t) + "-" + std::to_string(i);
        map.Update(oid, [](const auto& stored) { return stored ? stored : std::make_shared<FakeInportRule>(); });
        map.Find(oid);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(map.Size(), std::size_t{kThreads * kPerThread});
}

}  // namespace
