#pragma once
// A limit on the memory that work carrying a budget may hold. A thread carries at most one budget at a time;
// what it allocates through operator new (and through BudgetedMalloc, which an allocator of its own can use)
// is charged to that budget, and what it frees is given back. A thread that enforces its budget has an
// allocation refused (operator new throws std::bad_alloc, BudgetedMalloc answers null) when the budget
// would be exceeded; one that does not enforce it only counts, so that it can free what an enforcing thread
// made for it without the budget drifting.
// Threads without a budget allocate as always; the replacement operator new adds one thread-local check.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

class AllocationBudget {
 public:
  explicit AllocationBudget(std::size_t limitBytes) : limit_(static_cast<std::int64_t>(limitBytes)) {}
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;

  // Counts bytes as held. With enforce, false (nothing counted) when they would take the budget past its limit.
  bool Charge(std::size_t bytes, bool enforce);
  void Release(std::size_t bytes);
  // Whether an allocation was refused since the last Clear.
  bool Exceeded() const { return exceeded_.load(std::memory_order_relaxed); }
  void ClearExceeded() { exceeded_.store(false, std::memory_order_relaxed); }
  // Bytes held now (negative when threads freed more than they made while carrying the budget).
  std::int64_t InUse() const { return inUse_.load(std::memory_order_relaxed); }

 private:
  const std::int64_t limit_;
  std::atomic<std::int64_t> inUse_{0};
  std::atomic<bool> exceeded_{false};
};

// The calling thread carries the budget (enforcing it or not) while this lives; the budget it carried
// before is restored after.
class ScopedAllocationBudget {
 public:
  ScopedAllocationBudget(AllocationBudget* budget, bool enforce);
  ~ScopedAllocationBudget();
  ScopedAllocationBudget(const ScopedAllocationBudget&) = delete;
  ScopedAllocationBudget& operator=(const ScopedAllocationBudget&) = delete;

 private:
  AllocationBudget* previous_;
  bool previousEnforce_;
};

// malloc and free charged to the calling thread's budget (plain malloc and free without one).
void* BudgetedMalloc(std::size_t bytes);
void BudgetedFree(void* block);

}  // namespace platform
