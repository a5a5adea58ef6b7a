// The virtual-table slot a pointer to a virtual member names, for the slot
// checks of the host's classes.
#pragma once

#include <stdint.h>
#include <string.h>

// Slot index of a virtual member function from its member pointer (Itanium
// C++ ABI; on ARM and MIPS, where code addresses may be odd, the virtual
// flag is the low bit of the adjustment word); -1 for a non-virtual one.
template <class M> int SlotOf(M member)
{
    static_assert(sizeof(M) == 2 * sizeof(uintptr_t), "two-word member pointer");
    uintptr_t w[2];
    memcpy(w, &member, sizeof w);
#if defined(__arm__) || defined(__aarch64__) || defined(__mips__)
    if ((w[1] & 1) == 0)
        return -1;
    return int(w[0] / sizeof(void*));
#else
    if ((w[0] & 1) == 0)
        return -1;
    return int((w[0] - 1) / sizeof(void*));
#endif
}
