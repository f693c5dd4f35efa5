#include "platform/allocation_budget.h"

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace platform {
namespace budget_internal {

// Trivially initialised, so that operator new may read it on any thread at any time, even before main.
thread_local AllocationBudget* tBudget = nullptr;
thread_local bool tEnforce = false;

}  // namespace budget_internal

bool AllocationBudget::Charge(std::size_t bytes, bool enforce) {
  const auto amount = static_cast<std::int64_t>(bytes);
  if (!enforce) {
    inUse_.fetch_add(amount, std::memory_order_relaxed);
    return true;
  }
  std::int64_t held = inUse_.load(std::memory_order_relaxed);
  do {
    if (amount > limit_ - held) {
      exceeded_.store(true, std::memory_order_relaxed);
      return false;
    }
  } while (!inUse_.compare_exchange_weak(held, held + amount, std::memory_order_relaxed));
  return true;
}

void AllocationBudget::Release(std::size_t bytes) {
  inUse_.fetch_sub(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
}

ScopedAllocationBudget::ScopedAllocationBudget(AllocationBudget* budget, bool enforce)
    : previous_(budget_internal::tBudget), previousEnforce_(budget_internal::tEnforce) {
  budget_internal::tBudget = budget;
  budget_internal::tEnforce = enforce;
}

ScopedAllocationBudget::~ScopedAllocationBudget() {
  budget_internal::tBudget = previous_;
  budget_internal::tEnforce = previousEnforce_;
}

namespace budget_internal {

// Whether a request of bytes fits the enforcing thread's budget (true without one). The real size is charged
// once the block exists; this only keeps a request that cannot fit from being made.
bool Fits(AllocationBudget& budget, std::size_t bytes) {
  if (!budget.Charge(bytes, true)) return false;
  budget.Release(bytes);
  return true;
}

// Before a request of operator new: false when it is to be refused.
bool NewMayAllocate(std::size_t bytes) {
  AllocationBudget* budget = tBudget;
  if (!budget || !tEnforce || Fits(*budget, bytes)) return true;
  if (bytes / 2 > static_cast<std::uint64_t>(budget->Limit())) return false;
  if (const auto overdrawn = budget->OverdrawHandler()) overdrawn();
  return true;
}

// Before a request of BudgetedMalloc: false when it is to be refused.
bool MallocMayAllocate(std::size_t bytes) {
  AllocationBudget* budget = tBudget;
  return !budget || !tEnforce || Fits(*budget, bytes);
}

void Charged(void* block) {
  if (AllocationBudget* budget = tBudget; budget && block) budget->Charge(malloc_usable_size(block), false);
}

void Released(void* block) {
  if (AllocationBudget* budget = tBudget; budget && block) budget->Release(malloc_usable_size(block));
}

}  // namespace budget_internal


void* BudgetedMalloc(std::size_t bytes) {
  if (!budget_internal::MallocMayAllocate(bytes)) return nullptr;
  void* block = std::malloc(bytes);
  budget_internal::Charged(block);
  return block;
}

void BudgetedFree(void* block) {
  budget_internal::Released(block);
  std::free(block);
}

}  // namespace platform

// The replacement operator new and delete: each forwards to the definition the program would have used without
// it (the allocator's the program links, or a sanitizer's, found by dlsym), so that every allocation stays paired
// with its release as before; the budget of the calling thread is charged on the way. Every form is replaced, so
// that no release reaches a definition of another family. Every allocation of the process passes here: the way
// through for a thread without a budget is kept to a few instructions.
namespace platform::budget_internal {

struct NEXT_ALLOCATORS {
  void* (*scalar)(std::size_t);
  void* (*array)(std::size_t);
  void* (*scalarAligned)(std::size_t, std::align_val_t);
  void* (*arrayAligned)(std::size_t, std::align_val_t);
  void (*scalarDelete)(void*);
  void (*arrayDelete)(void*);
  void (*scalarAlignedDelete)(void*, std::align_val_t);
  void (*arrayAlignedDelete)(void*, std::align_val_t);
};

void* MallocOrThrow(std::size_t bytes) {
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}
void* AlignedOrThrow(std::size_t bytes, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = ((bytes ? bytes : 1) + align - 1) / align * align;
  if (void* block = std::aligned_alloc(align, rounded)) return block;
  throw std::bad_alloc();
}
void FreeBlock(void* block) { std::free(block); }
void FreeAlignedBlock(void* block, std::align_val_t) { std::free(block); }

template <class T>
T NextDefinition(const char* name) {
  return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

// Looked up by the first allocation, which may come from any library's initialisers before main.
[[gnu::noinline]] const NEXT_ALLOCATORS* LookUpNext() {
  static const NEXT_ALLOCATORS next = [] {
    NEXT_ALLOCATORS found{
        NextDefinition<void* (*)(std::size_t)>("_Znwm"),
        NextDefinition<void* (*)(std::size_t)>("_Znam"),
        NextDefinition<void* (*)(std::size_t, std::align_val_t)>("_ZnwmSt11align_val_t"),
        NextDefinition<void* (*)(std::size_t, std::align_val_t)>("_ZnamSt11align_val_t"),
        NextDefinition<void (*)(void*)>("_ZdlPv"),
        NextDefinition<void (*)(void*)>("_ZdaPv"),
        NextDefinition<void (*)(void*, std::align_val_t)>("_ZdlPvSt11align_val_t"),
        NextDefinition<void (*)(void*, std::align_val_t)>("_ZdaPvSt11align_val_t"),
    };
    const bool whole = found.scalar && found.array && found.scalarAligned && found.arrayAligned &&
                       found.scalarDelete && found.arrayDelete && found.scalarAlignedDelete && found.arrayAlignedDelete;
    // Without all of them (a program linked statically), every form goes to malloc and free alike.
    if (!whole) {
      found = {MallocOrThrow, MallocOrThrow, AlignedOrThrow, AlignedOrThrow,
               FreeBlock,     FreeBlock,     FreeAlignedBlock, FreeAlignedBlock};
    }
    return found;
  }();
  return &next;
}

inline const NEXT_ALLOCATORS& Next() {
  // Constant-initialised, so that reading it passes no guard.
  static constinit std::atomic<const NEXT_ALLOCATORS*> looked{nullptr};
  const NEXT_ALLOCATORS* next = looked.load(std::memory_order_acquire);
  if (!next) [[unlikely]] {
    next = LookUpNext();
    looked.store(next, std::memory_order_release);
  }
  return *next;
}

template <class... Alignment>
[[gnu::noinline]] void* AllocateCharged(std::size_t bytes, void* (*allocate)(std::size_t, Alignment...),
                                        Alignment... alignment) {
  if (!NewMayAllocate(bytes)) throw std::bad_alloc();
  void* block = allocate(bytes, alignment...);
  Charged(block);
  return block;
}

template <class... Alignment>
[[gnu::always_inline]] inline void* Allocate(std::size_t bytes, void* (*allocate)(std::size_t, Alignment...),
                                             Alignment... alignment) {
  // Most threads carry no budget, and most allocations are theirs: nothing to check or charge.
  if (!tBudget) [[likely]] return allocate(bytes, alignment...);
  return AllocateCharged(bytes, allocate, alignment...);
}

template <class... Alignment>
void* AllocateOrNull(std::size_t bytes, void* (*allocate)(std::size_t, Alignment...), Alignment... alignment) noexcept {
  try {
    return Allocate(bytes, allocate, alignment...);
  } catch (...) {
    return nullptr;
  }
}

template <class... Alignment>
[[gnu::always_inline]] inline void Release(void* block, void (*release)(void*, Alignment...),
                                           Alignment... alignment) noexcept {
  if (tBudget && block) [[unlikely]] Released(block);
  release(block, alignment...);
}

}  // namespace platform::budget_internal

void* operator new(std::size_t bytes) {
  return platform::budget_internal::Allocate(bytes, platform::budget_internal::Next().scalar);
}
void* operator new[](std::size_t bytes) {
  return platform::budget_internal::Allocate(bytes, platform::budget_internal::Next().array);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return platform::budget_internal::AllocateOrNull(bytes, platform::budget_internal::Next().scalar);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return platform::budget_internal::AllocateOrNull(bytes, platform::budget_internal::Next().array);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return platform::budget_internal::Allocate(bytes, platform::budget_internal::Next().scalarAligned, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return platform::budget_internal::Allocate(bytes, platform::budget_internal::Next().arrayAligned, alignment);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return platform::budget_internal::AllocateOrNull(bytes, platform::budget_internal::Next().scalarAligned, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return platform::budget_internal::AllocateOrNull(bytes, platform::budget_internal::Next().arrayAligned, alignment);
}

void operator delete(void* block) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().scalarDelete);
}
void operator delete[](void* block) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().arrayDelete);
}
void operator delete(void* block, std::size_t) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().scalarDelete);
}
void operator delete[](void* block, std::size_t) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().arrayDelete);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().scalarDelete);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().arrayDelete);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().scalarAlignedDelete, alignment);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().arrayAlignedDelete, alignment);
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().scalarAlignedDelete, alignment);
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().arrayAlignedDelete, alignment);
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().scalarAlignedDelete, alignment);
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  platform::budget_internal::Release(block, platform::budget_internal::Next().arrayAlignedDelete, alignment);
}
