// A simulated monotonic clock for tests of bounded waits: while it runs, the
// product's CLOCK_MONOTONIC reads a time that only its own sleeps advance,
// and those sleeps return at once, so how long a wait lasted and when it
// gives up do not depend on the machine's speed or load.
#pragma once

#include <time.h>

namespace sim
{

// Starts the clock at the real monotonic time of now.
void RunSimulatedClock();
// The product reads the real clock again.
void StopSimulatedClock();
// Called by the nanosleep wrapper: advances the running clock by duration
// and returns true (the sleep is then over); false when it does not run.
bool SleepOnSimulatedClock(const timespec* duration);

} // namespace sim
