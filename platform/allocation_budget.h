#pragma once
// A limit on the memory that work carrying a budget may hold. A thread carries at most one budget at a time;
// what it allocates through operator new (and through BudgetedMalloc, which an allocator of its own can use)
// is charged to that budget, and what it frees is given back. A thread that enforces its budget is held to
// it: BudgetedMalloc answers null beyond the limit; operator new, whose callers cannot all survive a refusal
// (a script engine's bound functions, say), still grants a request of at most twice the limit, marks the
// budget exceeded and calls the budget's overdraw handler, so that such work stops itself after its current
// step, and throws std::bad_alloc only for a larger one (no step that only copies or joins what the budget
// already holds asks that much). A thread that does not enforce its budget only
// counts, so that it can free what an enforcing thread made for it without the budget drifting.
// Threads without a budget allocate as always; the replacement operator new adds one thread-local check.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

class AllocationBudget {
 public:
  // handler (may be null) runs on the enforcing thread whenever operator new grants a request beyond the limit.
  explicit AllocationBudget(std::size_t limitBytes, void (*overdrawHandler)() = nullptr)
      : limit_(static_cast<std::int64_t>(limitBytes)), overdrawHandler_(overdrawHandler) {}
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;

  // Counts bytes as held. With enforce, false (nothing counted, the budget marked exceeded) when they would
  // take the budget past its limit.
  bool Charge(std::size_t bytes, bool enforce);
  void Release(std::size_t bytes);
  // Whether the limit was reached (an allocation refused or granted beyond it) since the last Clear.
  bool Exceeded() const { return exceeded_.load(std::memory_order_relaxed); }
  void ClearExceeded() { exceeded_.store(false, std::memory_order_relaxed); }
  // Bytes held now (negative when threads freed more than they made while carrying the budget).
  std::int64_t InUse() const { return inUse_.load(std::memory_order_relaxed); }
  std::int64_t Limit() const { return limit_; }
  void (*OverdrawHandler() const)() { return overdrawHandler_; }

 private:
  const std::int64_t limit_;
  void (*const overdrawHandler_)();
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
