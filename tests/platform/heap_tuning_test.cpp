#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap_tuning.h"

namespace {

long PageFaultsSoFar() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Builds about 20 MiB of small blocks, as a large listing does, and drops them on another thread, as results
// cross from the engine to the window; the page faults that took.
long ListingFaults() {
  const long before = PageFaultsSoFar();
  std::vector<std::unique_ptr<std::string>> listing;
  for (int i = 0; i < 100000; ++i) listing.push_back(std::make_unique<std::string>(40 + i % 200, 'x'));
  std::thread([&listing] { listing.clear(); }).join();
  return PageFaultsSoFar() - before;
}

// Left alone, the heap hands freed memory back to the system (mimalloc 25 ms after it fell free), and the next
// operation faults it in again: an operator's next action comes seconds later.
TEST(HeapTuning, MemoryFreedByOneOperationServesTheNextAfterAPauseWithoutFaults) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the program's and takes no settings";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the program's and takes no settings";
#endif
#endif
  ASSERT_TRUE(platform::KeepFreedHeapMemory());
  const long first = ListingFaults();
  ASSERT_GT(first, 2000) << "the listing should need pages the process has never had";
  long later = 0;
  for (int run = 0; run < 4; ++run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long faults = ListingFaults();
    if (run >= 2) later += faults;  // the first runs after the first still settle where the blocks go
  }
  EXPECT_LT(later, first / 50);
}

}  // namespace
