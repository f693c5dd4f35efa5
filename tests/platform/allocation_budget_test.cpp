#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/allocation_budget.h"
#include "platform/deep_stack.h"

namespace {

using platform::AllocationBudget;
using platform::ScopedAllocationBudget;

constexpr std::size_t kMiB = std::size_t{1} << 20;

int overdraws = 0;
void CountOverdraw() { ++overdraws; }

TEST(AllocationBudget, AThreadThatEnforcesItsBudgetIsHeldToIt) {
  overdraws = 0;
  AllocationBudget budget(4 * kMiB, CountOverdraw);
  {
    const ScopedAllocationBudget scope(&budget, true);
    std::string kept(kMiB, 'x');
    EXPECT_GE(budget.InUse(), static_cast<std::int64_t>(kMiB));
    EXPECT_FALSE(budget.Exceeded());
    EXPECT_EQ(overdraws, 0);
    // Beyond the limit operator new still grants a request of up to twice it, and tells the handler.
    {
      std::string over(6 * kMiB, 'y');
      EXPECT_TRUE(budget.Exceeded());
      EXPECT_EQ(overdraws, 1);
    }
    // A larger request is refused.
    EXPECT_THROW(std::string(9 * kMiB, 'z'), std::bad_alloc);
    EXPECT_EQ(new (std::nothrow) char[9 * kMiB], nullptr);
    // The engine's own allocator gets nothing beyond the limit.
    EXPECT_EQ(platform::BudgetedMalloc(4 * kMiB), nullptr);
    void* block = platform::BudgetedMalloc(kMiB);
    ASSERT_NE(block, nullptr);
    platform::BudgetedFree(block);
  }
  // All of it freed again under the budget: nothing held.
  EXPECT_LE(budget.InUse(), 0);
  budget.ClearExceeded();
  EXPECT_FALSE(budget.Exceeded());
}

TEST(AllocationBudget, OnlyTheThreadsCarryingABudgetAreCounted) {
  AllocationBudget budget(kMiB);
  const ScopedAllocationBudget scope(&budget, true);
  std::thread other([] { std::string free(8 * kMiB, 'x'); });  // a thread of its own carries none
  other.join();
  EXPECT_FALSE(budget.Exceeded());
  std::string* made = nullptr;
  {
    // Counting without enforcing: never refused; what an enforcing thread made is given back when freed here.
    const ScopedAllocationBudget counting(&budget, false);
    made = new std::string(4 * kMiB, 'x');
    EXPECT_GE(budget.InUse(), static_cast<std::int64_t>(4 * kMiB));
    delete made;
  }
  EXPECT_LT(budget.InUse(), static_cast<std::int64_t>(kMiB));
  EXPECT_FALSE(budget.Exceeded());
}

// About 1 KiB of stack per level.
int Descend(int levels) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(levels);
  return levels == 0 ? frame[0] : Descend(levels - 1) + frame[0] - frame[0];
}

TEST(DeepStack, WorkRecursesFarBeyondAnOrdinaryStackAndItsExceptionsComeBack) {
  int result = -1;
  EXPECT_TRUE(platform::RunOnDeepStack(std::size_t{256} << 20, [&] { result = Descend(100000); }));  // ~100 MiB
  EXPECT_EQ(result, 0);
  EXPECT_THROW(platform::RunOnDeepStack(kMiB, [] { throw std::runtime_error("from the deep"); }), std::runtime_error);
}

}  // namespace
