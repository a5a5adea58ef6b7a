// One step of the marquee's scrolling pass, taken at each tick of its host
// timer.
#pragma once

#include <stdint.h>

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
