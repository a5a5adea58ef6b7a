// Power-loss injection for files, the fsync, rename and unlink wrappers, the
// hook of every file call, and the nanosleep wrapper with its hook (and the
// simulated clock its sleeps advance).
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
int __real_unlink(const char* path);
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
std::atomic<CallHook> g_callHook{nullptr};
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

void SetCallHook(CallHook hook)
{
    g_callHook = hook;
}

void FileCallHook(FileCall call, bool after)
{
    if (CallHook hook = g_callHook) {
        const int e = errno;
        hook(call, after);
        errno = e;
    }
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
    sim::FileCallHook(sim::FileCall::Fsync, false);
    int result = -1;
    if (sim::FileFaultHit(sim::FileOp::Fsync))
        errno = EIO;
    else
        result = __real_fsync(fd);
    sim::FileCallHook(sim::FileCall::Fsync, true);
    return result;
}

int __wrap_rename(const char* from, const char* to)
{
    sim::FileCallHook(sim::FileCall::Rename, false);
    int result = -1;
    if (sim::FileFaultHit(sim::FileOp::Rename))
        errno = EIO;
    else
        result = __real_rename(from, to);
    sim::FileCallHook(sim::FileCall::Rename, true);
    return result;
}

int __wrap_unlink(const char* path)
{
    sim::FileCallHook(sim::FileCall::Unlink, false);
    const int result = __real_unlink(path);
    sim::FileCallHook(sim::FileCall::Unlink, true);
    return result;
}

int __wrap_nanosleep(const struct timespec* duration, struct timespec* left)
{
    if (sim::SleepHook hook = sim::g_sleepHook)
        hook(duration);
    sim::FileCallHook(sim::FileCall::Sleep, false);
    int result = 0;
    if (!sim::SleepOnSimulatedClock(duration, left, &result))
        result = __real_nanosleep(duration, left);
    sim::FileCallHook(sim::FileCall::Sleep, true);
    return result;
}

} // extern "C"
