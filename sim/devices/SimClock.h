// A simulated monotonic clock for tests of bounded waits: while it runs, the
// product's CLOCK_MONOTONIC reads a time that only its own sleeps and the
// test advance, those sleeps return at once, and a timed wait on a condition
// of the monotonic clock ends when the clock passes its end (or when it is
// signalled), so how long a wait lasted and when it gives up do not depend
// on the machine's speed or load.
#pragma once

#include <time.h>

namespace sim
{

// Starts the clock at the real monotonic time of now.
void RunSimulatedClock();
// The product reads the real clock again.
void StopSimulatedClock();
// The next `count` sleeps on the running clock are cut by a signal halfway:
// the clock advances by half the duration and the sleep fails with EINTR,
// the other half left, as a handled signal would end it. Each signal's
// handler takes handlerNs more of the clock before the sleeper runs again.
void InterruptSimulatedSleeps(int count, long long handlerNs = 0);
// Called by the nanosleep wrapper: advances the running clock by duration
// and returns true (the sleep is then over, *left set as nanosleep sets it,
// *result what it returns); false when the clock does not run.
bool SleepOnSimulatedClock(const timespec* duration, timespec* left, int* result);
// Moves the running clock on, as a wait that no sleep makes (the test's).
void AdvanceSimulatedClock(long long ns);
// How many threads wait on a condition of the running clock, each having
// looked at the time since the clock last moved: once all the test expects
// are counted, none of them has given up at the time it reads now.
int TimedWaitersAtNow();

} // namespace sim
