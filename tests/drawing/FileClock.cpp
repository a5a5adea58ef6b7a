// clock_gettime, fstat and stat as FileClock.h sets them: defined here, in the
// test program, they take precedence over the C library's for the library's
// objects linked in; every call goes on to the next definition (the
// sanitizers' or the C library's) and only its result is changed.
#undef _FORTIFY_SOURCE
#include "FileClock.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>

namespace
{

// int, not a 64-bit atomic: the 32-bit targets have no lock-free one.
std::atomic<int> g_aheadSec{0};
std::atomic<bool> g_wholeSeconds{false};

template <typename Fn> Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void Coarsen(struct stat* st)
{
    if (!g_wholeSeconds)
        return;
    st->st_mtim.tv_nsec = 0;
    st->st_ctim.tv_nsec = 0;
    st->st_atim.tv_nsec = 0;
}

} // namespace

namespace dfbtest
{

void AdvanceClock(int seconds)
{
    g_aheadSec += seconds;
}

void ResetClock()
{
    g_aheadSec = 0;
}

void WholeSecondFileTimes(bool on)
{
    g_wholeSeconds = on;
}

} // namespace dfbtest

extern "C" {

int clock_gettime(clockid_t clock, struct timespec* ts)
{
    static auto next = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int r = next(clock, ts);
    if (r == 0 && clock == CLOCK_REALTIME)
        ts->tv_sec += (time_t)g_aheadSec.load();
    return r;
}

int fstat(int fd, struct stat* st)
{
    static auto next = Next<int (*)(int, struct stat*)>("fstat");
    const int r = next(fd, st);
    if (r == 0)
        Coarsen(st);
    return r;
}

int stat(const char* path, struct stat* st)
{
    static auto next = Next<int (*)(const char*, struct stat*)>("stat");
    const int r = next(path, st);
    if (r == 0)
        Coarsen(st);
    return r;
}

} // extern "C"
