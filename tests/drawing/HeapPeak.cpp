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
// Bytes of the blocks the thread frees while counting (FreesOnThisThread).
thread_local bool t_countingFrees = false;
thread_local size_t t_freed = 0;
thread_local bool t_askedKept = false; // the sizes this thread asks for are kept
std::atomic<bool> g_askedInUse{false}; // some are kept (until counting ends)
std::atomic<bool> g_askedOverflowed{false};

// A block of n bytes asked for, as the allocator cuts its least: a word of
// header, rounded to 16 bytes. It may hand out 16 bytes more where what it
// cuts from would leave less than a block, which depends on the order of
// earlier frees (other threads' too): counted at the least, a block's
// bytes do not depend on that.
size_t Least(size_t n)
{
    const size_t b = (n + sizeof(size_t) + 15) & ~(size_t)15;
    return b < 32 ? 32 : b;
}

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

void Unmade(void* p, size_t bytes)
{
    (void)p;
    if (t_countingFrees)
        t_freed += bytes;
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
    Unmade(const_cast<void*>(p), Least(bytes)); // the sanitizer's: the size asked for
    if (g_on.load(std::memory_order_relaxed))
        Removed((ptrdiff_t)bytes);
}

// The sanitizer's hooks tell the size asked for: none are kept.
void ForgetSizesAsked() {}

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

// The sizes asked for of the blocks this thread makes while they are kept
// (CountFreesOnThisThread), by address; a freed block's slot is left to a
// later one (kGone). Static: the hooks make no block of their own.
const size_t kAsked = 1u << 17;
void* const kGone = reinterpret_cast<void*>(1);
std::atomic<void*> g_askedAt[kAsked];
size_t g_asked[kAsked];

size_t SlotOf(void* p)
{
    return (reinterpret_cast<uintptr_t>(p) >> 4) * 2654435761u % kAsked;
}

void Asked(void* p, size_t n)
{
    if (!p || !t_askedKept)
        return;
    for (size_t i = SlotOf(p), tries = 0; tries < kAsked; ++tries, i = (i + 1) % kAsked) {
        void* at = g_askedAt[i].load();
        if ((at == nullptr || at == kGone) && g_askedAt[i].compare_exchange_strong(at, kGone)) {
            g_asked[i] = n; // the slot is this thread's own (kGone) until p is in it
            g_askedAt[i] = p;
            return;
        }
    }
    g_askedOverflowed = true;
}

// The block's bytes as Least counts them where its size asked for is kept
// (forgotten now), else as the allocator holds it.
size_t BytesAsked(void* p)
{
    for (size_t i = SlotOf(p), tries = 0; tries < kAsked; ++tries, i = (i + 1) % kAsked) {
        void* at = g_askedAt[i].load();
        if (at == nullptr)
            break;
        if (at == p) {
            const size_t n = g_asked[i];
            if (g_askedAt[i].compare_exchange_strong(at, kGone))
                return Least(n);
        }
    }
    return malloc_usable_size(p) + sizeof(size_t);
}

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
    if (p) {
        // Its slot freed whichever thread frees it.
        Unmade(p, g_askedInUse.load(std::memory_order_relaxed)
                      ? BytesAsked(p)
                      : malloc_usable_size(p) + sizeof(size_t));
    }
    if (p && g_on.load(std::memory_order_relaxed))
        Removed((ptrdiff_t)malloc_usable_size(p));
}

// The program's own functions count without hooks.
void InstallHooks() {}

void ForgetSizesAsked()
{
    for (size_t i = 0; i < kAsked; ++i)
        g_askedAt[i] = nullptr;
    g_askedOverflowed = false;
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
    if (Refused(n))
        return nullptr;
    void* p = Counted(__libc_malloc(n));
    Asked(p, n);
    return p;
}

void* calloc(size_t n, size_t size)
{
    if (size != 0 && Refused(n * size))
        return nullptr;
    void* p = Counted(__libc_calloc(n, size));
    Asked(p, n * size);
    return p;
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
    Asked(q, n);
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

void KeepSizesAsked(bool on)
{
    if (on)
        g_askedInUse = true;
    t_askedKept = on;
}

void CountFreesOnThisThread(bool on)
{
    InstallHooks();
    t_askedKept = false;
    t_freed = 0;
    t_countingFrees = on;
    if (!on) {
        g_askedInUse = false;
        ForgetSizesAsked();
    }
}

size_t FreedOnThisThread()
{
    return g_askedOverflowed.load() ? (size_t)-1 : t_freed;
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
