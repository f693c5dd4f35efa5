#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap_tuning.h"

namespace {

// Taken before main, from the heap's first segment, which the allocator mapped before any setting.
const std::string kTakenBeforeMain(4000, 'b');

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

// The mode the system has chosen among those its file `name` under transparent_hugepage offers.
std::string LargePageMode(const char* name) {
  std::ifstream file(std::string("/sys/kernel/mm/transparent_hugepage/") + name);
  std::string modes;
  std::getline(file, modes);
  const auto open = modes.find('['), close = modes.find(']');
  return open == std::string::npos || close < open ? std::string() : modes.substr(open + 1, close - open - 1);
}

// Whether the system grants large pages to a process that asks for them, and makes room for one when it has
// none free instead of falling back to small pages.
bool SystemGrantsLargePages() {
  const std::string enabled = LargePageMode("enabled"), defrag = LargePageMode("defrag");
  return (enabled == "always" || enabled == "madvise") &&
         (defrag == "always" || defrag == "madvise" || defrag == "defer+madvise");
}

// A name of 16 MiB read whole and copied once: one fault per 4 KiB page would be 8192 faults. (After the test
// above: the setting holds for the rest of the process.)
TEST(HeapTuning, TextsOfMegabytesAreFaultedInByTheLargePage) {
  if (!SystemGrantsLargePages()) GTEST_SKIP() << "the system grants no large pages on request";
  if (!platform::MapHeapInLargePages()) GTEST_SKIP() << "a heap that takes no large pages (the C library's or a sanitizer's)";
  constexpr std::size_t kBytes = std::size_t{16} << 20;
  const long before = PageFaultsSoFar();
  const std::string name(kBytes, 'x');
  const std::string copy = name;
  const long faults = PageFaultsSoFar() - before;
  ASSERT_EQ(copy.size(), kBytes);
  EXPECT_LT(faults, 2 * static_cast<long>(kBytes / 4096) / 8);
}

// The start's own records come from the segment the heap made before main: its mapping is advised too.
TEST(HeapTuning, TheSegmentMadeBeforeMainIsAdvisedLargePagesToo) {
  if (!SystemGrantsLargePages()) GTEST_SKIP() << "the system grants no large pages on request";
  if (!platform::MapHeapInLargePages()) GTEST_SKIP() << "a heap that takes no large pages (the C library's or a sanitizer's)";
  const auto at = reinterpret_cast<std::uintptr_t>(kTakenBeforeMain.data());
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      EXPECT_NE(line.find(" hg"), std::string::npos) << line;
      return;
    }
  }
  ADD_FAILURE() << "no mapping holds a block taken before main";
}

}  // namespace
