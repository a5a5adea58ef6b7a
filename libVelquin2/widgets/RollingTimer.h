// The marquee's host timer (armed through the host's CommandManager, one
// tick per interval) and one step of its scrolling pass.
#pragma once

#include <stdint.h>

#include "../platform/HostServices.h"

struct _command_buffer;

enum {
    DGROLLING_INTERVAL_MS = 200, // the marquee's tick period at construction
    DGROLLING_ANY_TIMER_ID = -1, // SetTimer's id argument: the host picks one
};

class DGRollingTimer
{
public:
    DGRollingTimer() : m_timerId(-1), m_interval(DGROLLING_INTERVAL_MS) {}

    bool Running() const { return m_timerId != -1; }
    // Stops a running timer, then arms a new one; its id is the host's answer.
    void Start(TimerHandler* handler);
    // KillTimer of a running timer; no timer runs afterwards.
    void Stop(TimerHandler* handler);
    // Whether the record is a tick of the running timer (the id at byte 21).
    bool IsTick(const _command_buffer* cmd) const;

    int m_timerId; // -1: none
    int m_interval;
};

// Where a scrolling pass stands: the byte offset of the first shown
// character and the time of the pass's first tick (0: not started).
struct DGRollingPass {
    int offset;
    uint64_t startTime;
};

// One step of the pass over full (byte length L), given what is shown now:
// at offset L the separator shows for one tick; past it the pass restarts
// and shows the whole text again; otherwise full from offset on, after which
// the offset advances by one character (charLength of the shown text). A
// step at a time not after the start draws nothing: returns null. Otherwise
// returns the text to draw and stores it in *shown.
const char* DGRollingAdvance(DGRollingPass* pass, const char* full, const char** shown,
                             uint64_t now, const char* separator, int (*charLength)(const char*));
