#include "platform/heap_tuning.h"

#include <malloc.h>

namespace platform {

bool KeepFreedHeapMemory() {
  constexpr int kKeptAtTop = 512 << 20;
  constexpr int kOwnMappingFrom = 32 << 20;  // the largest glibc takes
  // Setting either turns off glibc's sliding thresholds, which otherwise start at 128 KiB.
  const bool trim = mallopt(M_TRIM_THRESHOLD, kKeptAtTop) == 1;
  const bool mapping = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
  return trim && mapping;
}

}  // namespace platform
