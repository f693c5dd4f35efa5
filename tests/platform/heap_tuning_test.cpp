#include <gtest/gtest.h>

#include "platform/heap_tuning.h"

namespace {

// glibc refuses a mapping threshold above its maximum and says so only through mallopt's answer.
TEST(HeapTuning, TheCLibraryTakesBothSettings) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's and takes no settings";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's and takes no settings";
#endif
#endif
  EXPECT_TRUE(platform::KeepFreedHeapMemory());
}

}  // namespace
