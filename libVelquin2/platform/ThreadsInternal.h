// What the OS abstraction shares with the platform layer inside the library.
#pragma once

namespace osal_internal
{

// Whether the calling thread may raise its nice value back to `priority`
// once it has lowered it (RLIMIT_NICE or the privilege). The check may leave
// the thread one step above `priority`: the caller changes it next and puts
// it back afterwards.
__attribute__((visibility("hidden"))) bool MayRaisePriorityTo(int priority);

} // namespace osal_internal
