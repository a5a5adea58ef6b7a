// The setpriority, getpriority and getrlimit wrappers and the simulated
// nice value and permission they keep per thread.
#include "SimPriority.h"

#include <errno.h>
#include <sys/resource.h>

extern "C" {
int __real_setpriority(int which, id_t who, int value);
int __real_getpriority(int which, id_t who);
int __real_getrlimit(int resource, struct rlimit* limit);
int __real_getrlimit64(int resource, struct rlimit64* limit);
}

namespace sim
{
namespace
{
thread_local bool t_running = false;
thread_local int t_nice = 0;
thread_local int t_lowest = 0; // the highest nice value since the start
thread_local rlim_t t_limit = 0;
thread_local bool t_privileged = false;

bool Simulated(int which, id_t who)
{
    return t_running && which == PRIO_PROCESS && who == 0;
}

template <typename Limit> bool NiceLimit(int resource, Limit* limit)
{
    if (!t_running || resource != RLIMIT_NICE || limit == nullptr)
        return false;
    limit->rlim_cur = limit->rlim_max = t_limit;
    return true;
}
} // namespace

void SimulatePriority(int start, rlim_t niceLimit, bool privileged)
{
    t_nice = t_lowest = start;
    SetPriorityPermission(niceLimit, privileged);
    t_running = true;
}

void SetPriorityPermission(rlim_t niceLimit, bool privileged)
{
    t_limit = niceLimit;
    t_privileged = privileged;
}

int LowestSimulatedPriority()
{
    return t_lowest;
}

void StopSimulatingPriority()
{
    t_running = false;
}

} // namespace sim

extern "C" {

int __wrap_setpriority(int which, id_t who, int value)
{
    if (!sim::Simulated(which, who))
        return __real_setpriority(which, who, value);
    int nice = value < -20 ? -20 : value > 19 ? 19 : value; // clamped, as the kernel does
    if (nice < sim::t_nice && !sim::t_privileged && sim::t_limit != RLIM_INFINITY &&
        static_cast<rlim_t>(20 - nice) > sim::t_limit) {
        errno = EACCES;
        return -1;
    }
    sim::t_nice = nice;
    if (nice > sim::t_lowest)
        sim::t_lowest = nice;
    return 0;
}

int __wrap_getpriority(int which, id_t who)
{
    if (!sim::Simulated(which, who))
        return __real_getpriority(which, who);
    return sim::t_nice;
}

int __wrap_getrlimit(int resource, struct rlimit* limit)
{
    return sim::NiceLimit(resource, limit) ? 0 : __real_getrlimit(resource, limit);
}

int __wrap_getrlimit64(int resource, struct rlimit64* limit)
{
    return sim::NiceLimit(resource, limit) ? 0 : __real_getrlimit64(resource, limit);
}

} // extern "C"
