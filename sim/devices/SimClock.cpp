// The simulated monotonic clock, the clock_gettime wrapper that reads it and
// the pthread_cond_timedwait wrapper that waits on it.
#include "SimClock.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>

#include <atomic>
#include <mutex>

extern "C" {
int __real_clock_gettime(clockid_t id, struct timespec* t);
int __real_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                  const struct timespec* end);
}

namespace sim
{
namespace
{
const long long kNsPerSecond = 1000000000LL;
std::atomic<bool> g_running{false};
// A mutex, not a 64-bit atomic: the 32-bit targets have no lock-free one.
std::mutex g_nowLock;
long long g_nowNs = 0;
int g_interrupts = 0;      // under g_nowLock
long long g_handlerNs = 0; // under g_nowLock
// Each move of the clock starts a new count of the waiters that saw it.
long long g_moves = 0; // under g_nowLock
int g_waitersSeen = 0; // under g_nowLock

// A fork waits for the clock's lock: a child must not find it held by a
// thread it does not have (a waiter that reads the clock on another thread).
void HoldClockForFork()
{
    g_nowLock.lock();
}
void LetGoClockAfterFork()
{
    g_nowLock.unlock();
}
[[maybe_unused]] const int g_clockForkHandlers =
    pthread_atfork(HoldClockForFork, LetGoClockAfterFork, LetGoClockAfterFork);

// Under g_nowLock.
void MoveClock(long long ns)
{
    g_nowNs += ns;
    ++g_moves;
    g_waitersSeen = 0;
}

// Whether cond waits on the monotonic clock: the bytes in which conditions
// made for the two clocks differ are read in it.
bool OnMonotonicClock(const pthread_cond_t* cond)
{
    static pthread_cond_t realtime, monotonic;
    static unsigned char mask[sizeof(pthread_cond_t)];
    static const bool learnt = [] {
        pthread_cond_init(&realtime, nullptr);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&monotonic, &attr);
        pthread_condattr_destroy(&attr);
        const unsigned char* a = reinterpret_cast<const unsigned char*>(&realtime);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&monotonic);
        for (size_t i = 0; i < sizeof mask; ++i)
            mask[i] = a[i] ^ b[i];
        return true;
    }();
    (void)learnt;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(cond);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&monotonic);
    for (size_t i = 0; i < sizeof mask; ++i)
        if (((c[i] ^ b[i]) & mask[i]) != 0)
            return false;
    return true;
}
} // namespace

void RunSimulatedClock()
{
    timespec t;
    __real_clock_gettime(CLOCK_MONOTONIC, &t);
    std::lock_guard<std::mutex> hold(g_nowLock);
    g_nowNs = static_cast<long long>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
    g_running = true;
}

void StopSimulatedClock()
{
    g_running = false;
}

void InterruptSimulatedSleeps(int count, long long handlerNs)
{
    std::lock_guard<std::mutex> hold(g_nowLock);
    g_interrupts = count;
    g_handlerNs = handlerNs;
}

bool SleepOnSimulatedClock(const timespec* duration, timespec* left, int* result)
{
    if (!g_running)
        return false;
    // A duration nanosleep refuses is refused here too, the clock unmoved.
    if (duration == nullptr || duration->tv_sec < 0 || duration->tv_nsec < 0 ||
        duration->tv_nsec >= kNsPerSecond) {
        errno = duration == nullptr ? EFAULT : EINVAL;
        *result = -1;
        return true;
    }
    std::lock_guard<std::mutex> hold(g_nowLock);
    long long ns = static_cast<long long>(duration->tv_sec) * kNsPerSecond + duration->tv_nsec;
    long long rest = 0;
    long long handler = 0;
    if (g_interrupts > 0) {
        g_interrupts--;
        rest = ns - ns / 2;
        handler = g_handlerNs;
    }
    MoveClock(ns - rest + handler);
    if (left != nullptr)
        *left = timespec{static_cast<time_t>(rest / kNsPerSecond),
                         static_cast<long>(rest % kNsPerSecond)};
    *result = rest > 0 ? -1 : 0;
    if (rest > 0)
        errno = EINTR;
    return true;
}

void AdvanceSimulatedClock(long long ns)
{
    std::lock_guard<std::mutex> hold(g_nowLock);
    MoveClock(ns);
}

int TimedWaitersAtNow()
{
    std::lock_guard<std::mutex> hold(g_nowLock);
    return g_waitersSeen;
}

} // namespace sim

extern "C" int __wrap_clock_gettime(clockid_t id, struct timespec* t)
{
    if (id != CLOCK_MONOTONIC || !sim::g_running || t == nullptr)
        return __real_clock_gettime(id, t);
    long long now;
    {
        std::lock_guard<std::mutex> hold(sim::g_nowLock);
        now = sim::g_nowNs;
    }
    t->tv_sec = static_cast<time_t>(now / sim::kNsPerSecond);
    t->tv_nsec = static_cast<long>(now % sim::kNsPerSecond);
    return 0;
}

extern "C" int __wrap_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                             const struct timespec* end)
{
    if (!sim::g_running || end == nullptr || !sim::OnMonotonicClock(cond))
        return __real_pthread_cond_timedwait(cond, mutex, end);
    const long long endNs = static_cast<long long>(end->tv_sec) * sim::kNsPerSecond + end->tv_nsec;
    long long seen; // the move of the clock this waiter saw
    {
        std::lock_guard<std::mutex> hold(sim::g_nowLock);
        if (sim::g_nowNs >= endNs)
            return ETIMEDOUT;
        seen = sim::g_moves;
        ++sim::g_waitersSeen;
    }
    // One short real wait, then back to the caller, as after a spurious
    // wake-up: it looks at what it waits for (a signal that came as the
    // real wait ran out is not lost) and waits again, reading the clock.
    timespec slice;
    __real_clock_gettime(CLOCK_MONOTONIC, &slice);
    slice.tv_nsec += 2000000;
    if (slice.tv_nsec >= sim::kNsPerSecond) {
        slice.tv_nsec -= sim::kNsPerSecond;
        slice.tv_sec++;
    }
    const int r = __real_pthread_cond_timedwait(cond, mutex, &slice);
    std::lock_guard<std::mutex> hold(sim::g_nowLock);
    if (seen == sim::g_moves)
        --sim::g_waitersSeen;
    return r == ETIMEDOUT ? 0 : r;
}
