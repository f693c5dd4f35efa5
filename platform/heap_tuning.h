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
// Has mimalloc map the memory it takes from the system in large (2 MiB) pages where the system grants them
// (transparent huge pages on request), so that a block of megabytes (a name or script of that size read whole,
// or a copy of it) is faulted in by a few faults instead of one per 4 KiB page; in a virtual machine each
// fault costs tens of microseconds. Resident memory grows by what the large pages round up (about 6 MiB at
// an ordinary start). The mapping of the segment the heap made before main, which holds the start's own
// records, is advised the same for its pages not yet faulted in. Call before the first threads start. False
// in a build on the C library's heap, whose large pages are set from the environment only, or when the
// allocator refused the setting.
bool MapHeapInLargePages();
}  // namespace platform
