// A stand-in for the calling thread's nice value and its right to raise it,
// for tests of code that lowers its priority and puts it back: while it runs
// on a thread, that thread's setpriority and getpriority (its own,
// PRIO_PROCESS 0) and getrlimit(RLIMIT_NICE) read and write simulated
// values, and capget answers the privilege (CAP_SYS_NICE) alone. As the
// kernel does, a raise (a lower nice value) is refused unless the thread is
// privileged or RLIMIT_NICE allows it (nice >= 20 - limit). The thread lives
// in the first user namespace ("/proc/self/uid_map" and "/proc/self/ns/user"
// say so, unless the test sets another), whatever namespace the process is in.
// Other threads and other calls reach the real ones.
#pragma once

#include <sys/resource.h>

namespace sim
{

// Runs the stand-in on the calling thread from the nice value `start`.
void SimulatePriority(int start, rlim_t niceLimit, bool privileged);
// Changes the right to raise while the stand-in runs.
void SetPriorityPermission(rlim_t niceLimit, bool privileged);
// The calling thread's "/proc/self/uid_map" while the stand-in runs on it
// (from its start the first user namespace's); null: no such file, as
// without user namespaces.
void SetUserIdMap(const char* text);
// Whether the calling thread's user namespace is one below the first
// (whatever its map says, as a privileged parent can map all ids whole).
void SetNestedUserNamespace(bool nested);
// The highest nice value (the lowest priority) the calling thread ran at
// since the stand-in started on it.
int LowestSimulatedPriority();
// The calling thread reaches the real calls again.
void StopSimulatingPriority();

} // namespace sim
