// What the OS abstraction shares with the platform layer inside the library.
#pragma once

#include <sys/resource.h>

namespace osal_internal
{

// Whether the calling thread may raise its nice value back to `priority`
// once it has lowered it (RLIMIT_NICE or the privilege, CAP_SYS_NICE). The
// check changes nothing.
__attribute__((visibility("hidden"))) bool MayRaisePriorityTo(int priority);

// The calling thread at `target` while it lives, only where its own priority
// can be put back afterwards (a change the process may not undo would
// outlast the caller); put back on every way out.
class ScopedPriority
{
public:
    explicit ScopedPriority(int target) : m_priority(getpriority(PRIO_PROCESS, 0))
    {
        m_changed = MayRaisePriorityTo(m_priority);
        if (m_changed)
            setpriority(PRIO_PROCESS, 0, target);
    }
    ~ScopedPriority() { Restore(); }
    ScopedPriority(const ScopedPriority&) = delete;
    ScopedPriority& operator=(const ScopedPriority&) = delete;

    // Puts the priority back (once); false when that fails, with errno set.
    bool Restore()
    {
        if (!m_changed)
            return true;
        m_changed = false;
        return setpriority(PRIO_PROCESS, 0, m_priority) == 0;
    }
    int Priority() const { return m_priority; }

private:
    int m_priority;
    bool m_changed;
};

} // namespace osal_internal
