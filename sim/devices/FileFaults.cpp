// Power-loss injection for files, the fsync and rename wrappers, and the
// nanosleep wrapper with its hook (and the simulated clock its sleeps advance).
#include "FileFaults.h"
#include "SimClock.h"

#include <errno.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_nanosleep(const struct timespec* duration, struct timespec* left);
}

namespace sim
{
namespace
{
std::atomic<bool> g_counting{false};
std::atomic<int> g_failFrom{0};
std::atomic<int> g_count{0};
std::atomic<WriteHook> g_writeHook{nullptr};
std::atomic<SleepHook> g_sleepHook{nullptr};
std::atomic<OpenHook> g_openHook{nullptr};
std::atomic<BeforeOpenHook> g_beforeOpenHook{nullptr};
std::atomic<ReadHook> g_readHook{nullptr};
} // namespace

void SetBeforeOpenHook(BeforeOpenHook hook)
{
    g_beforeOpenHook = hook;
}

BeforeOpenHook CurrentBeforeOpenHook()
{
    return g_beforeOpenHook;
}

void SetReadHook(ReadHook hook)
{
    g_readHook = hook;
}

ReadHook CurrentReadHook()
{
    return g_readHook;
}

void SetOpenHook(OpenHook hook)
{
    g_openHook = hook;
}

OpenHook CurrentOpenHook()
{
    return g_openHook;
}

void SetSleepHook(SleepHook hook)
{
    g_sleepHook = hook;
}

void SetWriteHook(WriteHook hook)
{
    g_writeHook = hook;
}

WriteHook CurrentWriteHook()
{
    return g_writeHook;
}

void FailFileOpsFrom(int n)
{
    g_count = 0;
    g_failFrom = n;
    g_counting = true;
}

void StopFailingFileOps()
{
    g_counting = false;
    g_failFrom = 0;
}

int FileOpCount()
{
    return g_count;
}

bool FileFaultHit(FileOp)
{
    if (!g_counting)
        return false;
    int n = ++g_count;
    int from = g_failFrom;
    return from > 0 && n >= from;
}

} // namespace sim

extern "C" {

int __wrap_fsync(int fd)
{
    if (sim::FileFaultHit(sim::FileOp::Fsync)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to)
{
    if (sim::FileFaultHit(sim::FileOp::Rename)) {
        errno = EIO;
        return -1;
    }
    return __real_rename(from, to);
}

int __wrap_nanosleep(const struct timespec* duration, struct timespec* left)
{
    if (sim::SleepHook hook = sim::g_sleepHook)
        hook(duration);
    int result = 0;
    if (sim::SleepOnSimulatedClock(duration, left, &result))
        return result;
    return __real_nanosleep(duration, left);
}

} // extern "C"
