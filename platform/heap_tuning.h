#pragma once
// The heap, tuned once at start for a process that builds and drops large structures over and over (record
// listings, route searches, XML texts): freed memory stays with the process for the next allocations instead of
// going back to the system after each operation and being faulted in again by the next one, so that an operation
// costs the same whatever ran before it and however long ago. The memory kept is what the largest operation so
// far needed; the process's peak is unchanged.
namespace platform {
// Has mimalloc keep freed memory committed, where it would hand it back to the system 25 ms after it fell free.
// In a build on the C library's heap (ZEMB_ALLOCATOR=system), keeps up to 512 MiB of freed memory at the top of
// the heap and serves blocks below 32 MiB from the heap rather than from mappings of their own (which are
// returned, and faulted in again, at every free). Call before the first threads start. False when the
// allocator refused a setting (a sanitizer's takes none).
bool KeepFreedHeapMemory();
}  // namespace platform
