#include <gtest/gtest.h>

#include "platform/heap_tuning.h"

namespace {

// glibc refuses a mapping threshold above its maximum and says so only through mallopt's answer.
TEST(HeapTuning, TheCLibraryTakesBothSettings) { EXPECT_TRUE(platform::KeepFreedHeapMemory()); }

}  // namespace
