// The steps of the marquee's scrolling pass.
#include "RollingTimer.h"

#include <string.h>

const char* DGRollingAdvance(DGRollingPass* pass, const char* full, const char** shown,
                             uint64_t now, const char* separator, int (*charLength)(const char*))
{
    if (full == nullptr)
        full = "";
    int len = static_cast<int>(strlen(full));
    if (pass->offset == len)
        *shown = separator; // one blank tick between two passes
    else if (pass->offset > len)
        pass->startTime = 0;
    else
        *shown = full + pass->offset;

    if (pass->startTime == 0) {
        *shown = full;
        pass->offset = 0;
        pass->startTime = now;
    } else if (now > pass->startTime) {
        // The start time stays: every later tick advances one character.
        int step = charLength(*shown);
        pass->offset += step > 0 ? step : 1;
    } else {
        return nullptr;
    }
    return *shown;
}
