#include "platform/heap_tuning.h"

#ifdef ZEMB_MIMALLOC
#include <mimalloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>
#else
#include <malloc.h>
#endif

namespace platform {
namespace {

#ifdef ZEMB_MIMALLOC
// The heap's first segment was mapped before main, without the advice the setting gives later segments: the
// mapping that holds a block of it gets the advice now, for the pages not yet faulted in.
void AdviseLargePagesForTheMappingOf(const void* block) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  std::uintptr_t from = 0, to = 0;
  char dash = 0;
  std::string rest;
  while (maps >> std::hex >> from >> dash >> to && std::getline(maps, rest)) {
    if (at >= from && at < to) {
      madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
      return;
    }
  }
}
#endif

}  // namespace

bool KeepFreedHeapMemory() {
#ifdef ZEMB_MIMALLOC
  // The delays are read whenever memory falls free, and so hold for all of the heap. (The switch that turns
  // handing back off altogether holds only for memory taken after it is set, not for what was taken before main.)
  constexpr long kYearMs = 365L * 24 * 60 * 60 * 1000;
  mi_option_set(mi_option_decommit_delay, kYearMs);          // pages of a segment in use
  mi_option_set(mi_option_segment_decommit_delay, kYearMs);  // segments cached whole
  return mi_option_get(mi_option_decommit_delay) == kYearMs &&
         mi_option_get(mi_option_segment_decommit_delay) == kYearMs;
#else
  constexpr int kKeptAtTop = 512 << 20;
  constexpr int kOwnMappingFrom = 32 << 20;  // the largest glibc takes
  // Setting either turns off glibc's sliding thresholds, which otherwise start at 128 KiB.
  const bool trim = mallopt(M_TRIM_THRESHOLD, kKeptAtTop) == 1;
  const bool mapping = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
  return trim && mapping;
#endif
}

bool MapHeapInLargePages() {
#ifdef ZEMB_MIMALLOC
  mi_option_enable(mi_option_large_os_pages);
  void* block = mi_malloc(1);
  AdviseLargePagesForTheMappingOf(block);
  mi_free(block);
  return mi_option_is_enabled(mi_option_large_os_pages);
#else
  return false;
#endif
}

}  // namespace platform
