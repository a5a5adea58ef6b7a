// See HeapPeak.h.
#include "HeapPeak.h"

#include <errno.h>
#include <malloc.h>
#include <stdint.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELQUIN_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define VELQUIN_SANITIZED_HEAP 1
#endif
#endif

#ifdef VELQUIN_SANITIZED_HEAP
// The sanitizers' allocator interface (not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace
{

std::atomic<bool> g_on{false};
// Pointer-sized, which the 32-bit targets update without libatomic.
std::atomic<ptrdiff_t> g_live{0};
std::atomic<ptrdiff_t> g_peak{0};
std::atomic<size_t> g_count{0};
std::atomic<size_t> g_refuseFrom{0};
std::atomic<size_t> g_passing{0};
std::atomic<size_t> g_watchFrom{0};
std::atomic<size_t> g_watched{0};

void Added(ptrdiff_t bytes)
{
    const ptrdiff_t live = g_live.fetch_add(bytes) + bytes;
    ptrdiff_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    g_count.fetch_add(1);
}

void Removed(ptrdiff_t bytes)
{
    g_live.fetch_sub(bytes);
}

void Freed(size_t bytes)
{
    const size_t from = g_watchFrom.load(std::memory_order_relaxed);
    if (from != 0 && bytes >= from)
        g_watched.fetch_add(1);
}

} // namespace

#ifdef VELQUIN_SANITIZED_HEAP

namespace
{

void MallocHook(const volatile void* p, size_t size)
{
    if (p && g_on.load(std::memory_order_relaxed))
        Added((ptrdiff_t)size);
}

void FreeHook(const volatile void* p)
{
    if (!p)
        return;
    const size_t bytes = __sanitizer_get_allocated_size(p);
    Freed(bytes);
    if (g_on.load(std::memory_order_relaxed))
        Removed((ptrdiff_t)bytes);
}

void InstallHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
    (void)installed;
}

} // namespace

namespace heappeak
{

void WatchFreesFrom(size_t bytes)
{
    InstallHooks();
    g_watched = 0;
    g_watchFrom = bytes;
}

void Start()
{
    InstallHooks();
    g_live = 0;
    g_peak = 0;
    g_count = 0;
    g_on = true;
}

bool CanRefuse()
{
    return false;
}

} // namespace heappeak

#else

// The program's own allocator functions, forwarding to glibc's (which
// supports replacing them).
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
}

namespace
{

void* Counted(void* p)
{
    if (p && g_on.load(std::memory_order_relaxed))
        Added((ptrdiff_t)malloc_usable_size(p));
    return p;
}

// An allocation of this size fails now.
bool Refused(size_t n)
{
    const size_t from = g_refuseFrom.load(std::memory_order_relaxed);
    if (from == 0 || n < from || !g_on.load(std::memory_order_relaxed))
        return false;
    size_t passing = g_passing.load();
    while (passing > 0 && !g_passing.compare_exchange_weak(passing, passing - 1)) {
    }
    return passing == 0;
}

void Uncounted(void* p)
{
    if (p && g_on.load(std::memory_order_relaxed))
        Removed((ptrdiff_t)malloc_usable_size(p));
}

void Watched(void* p)
{
    if (p && g_watchFrom.load(std::memory_order_relaxed) != 0)
        Freed(malloc_usable_size(p));
}

} // namespace

extern "C" {

void* malloc(size_t n)
{
    return Refused(n) ? nullptr : Counted(__libc_malloc(n));
}

void* calloc(size_t n, size_t size)
{
    return size != 0 && Refused(n * size) ? nullptr : Counted(__libc_calloc(n, size));
}

void* realloc(void* p, size_t n)
{
    if (Refused(n))
        return nullptr;
    Uncounted(p);
    void* q = __libc_realloc(p, n);
    if (!q && n != 0 && p) {
        Counted(p); // still held
        return nullptr;
    }
    return Counted(q);
}

void free(void* p)
{
    Watched(p);
    Uncounted(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t n)
{
    return Counted(__libc_memalign(alignment, n));
}

void* aligned_alloc(size_t alignment, size_t n)
{
    return Counted(__libc_memalign(alignment, n));
}

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = Counted(__libc_memalign(alignment, n));
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t n)
{
    return Counted(__libc_valloc(n));
}

void* pvalloc(size_t n)
{
    return Counted(__libc_pvalloc(n));
}

} // extern "C"

namespace heappeak
{

void Start()
{
    g_live = 0;
    g_peak = 0;
    g_count = 0;
    g_on = true;
}

void WatchFreesFrom(size_t bytes)
{
    g_watched = 0;
    g_watchFrom = bytes;
}

bool CanRefuse()
{
    return true;
}

} // namespace heappeak

#endif

namespace heappeak
{

size_t WatchedFrees()
{
    return g_watched.load();
}

void RefuseFrom(size_t bytes, size_t passing)
{
    g_passing = passing;
    g_refuseFrom = bytes;
}

Usage Stop()
{
    g_on = false;
    g_refuseFrom = 0;
    Usage u;
    u.peakBytes = (size_t)(g_peak.load() > 0 ? g_peak.load() : 0);
    u.allocations = g_count.load();
    u.heldBytes = g_live.load();
    return u;
}

} // namespace heappeak
