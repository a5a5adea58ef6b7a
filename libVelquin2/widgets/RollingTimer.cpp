// The marquee's host timer and the steps of its scrolling pass.
#include "RollingTimer.h"

#include <string.h>

#include "Platform_Lib/Graphics/CommandBuffer.h"

void DGRollingTimer::Start(TimerHandler* handler)
{
    Stop(handler);
    m_timerId = static_cast<int>(CommandManager::GetInstance()->SetTimer(
        handler, static_cast<unsigned>(DGROLLING_ANY_TIMER_ID), static_cast<unsigned>(m_interval)));
}

void DGRollingTimer::Stop(TimerHandler* handler)
{
    if (!Running())
        return;
    CommandManager::GetInstance()->KillTimer(handler, static_cast<unsigned>(m_timerId));
    m_timerId = -1;
}

bool DGRollingTimer::IsTick(const _command_buffer* cmd) const
{
    return cmd != nullptr && Running() && DGCommandTimerId(cmd) == static_cast<uint32_t>(m_timerId);
}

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
