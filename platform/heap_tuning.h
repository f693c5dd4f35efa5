#pragma once
// The C library's heap, tuned once at start for a process that builds and drops large structures over and
// over (record listings, route searches, XML texts): freed memory stays with the process for the next
// allocations instead of going back to the system after each operation and being faulted in again by the
// next one, so that an operation costs the same whatever ran before it. The memory kept is what the largest
// operation so far needed; the process's peak is unchanged.
namespace platform {
// Keeps up to 512 MiB of freed memory at the top of the heap, and serves blocks below 32 MiB from the heap
// rather than from mappings of their own (which are returned, and faulted in again, at every free).
// Call before the first threads start. False when the C library refused a setting.
bool KeepFreedHeapMemory();
}  // namespace platform
