// The most bytes the heap held at once, and the number of allocations,
// while a measurement runs: every malloc, calloc, realloc and aligned
// allocation of the process is counted (by its usable size) between Start
// and Stop. Blocks made before Start and freed during the measurement lower
// the count, so the peak may be a little below the truth, never above it.
// In builds under a sanitizer its allocator's hooks count; elsewhere the
// program's own malloc forwards to glibc's.
#pragma once

#include <stddef.h>

namespace heappeak
{

struct Usage {
    size_t peakBytes = 0;    // above what was held at Start
    size_t allocations = 0;  // blocks handed out
    long long heldBytes = 0; // still held at Stop, above what was held at Start
};

void Start();
Usage Stop();

// Whether allocations can be made to fail (not under a sanitizer, whose
// allocator is not replaced).
bool CanRefuse();
// While a measurement runs, every allocation of at least this many bytes
// fails (0: none), as on a set without the memory; the first `passing` of
// them are still made.
void RefuseFrom(size_t bytes, size_t passing = 0);

// Counts, from now on and whether a measurement runs or not, the blocks of
// at least `bytes` that are freed (0: stops counting): a test sees so when
// a block it cannot name, made by a library, is given back.
void WatchFreesFrom(size_t bytes);
size_t WatchedFrees();

} // namespace heappeak
