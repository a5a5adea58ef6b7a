// Where the Chinese layouts' pending input ends: the cursor's place checked
// against the one noted when the input was last shown.
#include "KbdPendingInput.h"

bool KbdPendingInput::EndPendingIfMoved(int cursor)
{
    if (PendingCount() == 0 || cursor == m_PendingEnd)
        return false;
    ForgetPending();
    return true;
}
