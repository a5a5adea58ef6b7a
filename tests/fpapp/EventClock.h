// A discrete-event clock for flashpane's test build: the program's threads
// share one simulated monotonic clock, which moves only when every one of
// them waits on it, straight to the earliest moment one of them waits for.
// Its status lines, the end of its input and SIGINT arrive at simulated
// times the test scripts. Linked in place of the plain simulated clock
// (SimClock.cpp); the program's calls reach it through -Wl,--wrap.
#pragma once

#include <string>
#include <vector>

namespace evclock
{

// One scripted happening, at ms on the simulated clock (0: the start).
struct Event {
    long long ms;
    enum Kind { Line, Eof, Sigint, Other } kind;
    std::string text; // Line: written to standard input as is; Other: its name
};

struct Hooks {
    // Run whenever a thread of the program looks at the clock or waits on
    // it, and before the clock moves: lets a device model finish what the
    // program started, so that its work takes no simulated time.
    void (*settle)() = nullptr;
    // An Event::Other happening when its time comes.
    void (*other)(const std::string& name) = nullptr;
    // Names a thread by its start routine (nullptr: by number).
    const char* (*name)(void* (*start)(void*)) = nullptr;
    // Each SIGINT as it is delivered, with its simulated time in µs.
    void (*delivered)(long long us) = nullptr;
};

// Starts the clock at 0 with the calling thread as the program's main
// thread; from then on the threads it starts (and theirs) are on the clock.
// Standard input becomes a pipe that the script's lines are written to.
void Start(std::vector<Event> script, const Hooks& hooks);
// True once started; the wrappers pass calls on to the system before.
bool Started();
// Simulated µs since the start, for the calling thread's records.
long long NowUs();

} // namespace evclock
