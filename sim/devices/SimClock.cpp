// The simulated monotonic clock and the clock_gettime wrapper that reads it.
#include "SimClock.h"

#include <errno.h>

#include <atomic>
#include <mutex>

extern "C" int __real_clock_gettime(clockid_t id, struct timespec* t);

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
    g_nowNs += ns - rest + handler;
    if (left != nullptr)
        *left = timespec{static_cast<time_t>(rest / kNsPerSecond),
                         static_cast<long>(rest % kNsPerSecond)};
    *result = rest > 0 ? -1 : 0;
    if (rest > 0)
        errno = EINTR;
    return true;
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
