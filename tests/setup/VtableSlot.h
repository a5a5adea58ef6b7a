// The virtual-table slot a pointer to a virtual member names, for the slot
// checks of the settings interface and its subclasses on x86.
#pragma once

#include <stdint.h>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
// Itanium C++ ABI on x86: a pointer to a virtual member holds 1 + its byte
// offset in the virtual table.
template <class M> long SlotOf(M member)
{
    struct {
        uintptr_t ptr;
        intptr_t adj;
    } raw;
    static_assert(sizeof(raw) == sizeof(member), "member pointer layout");
    memcpy(&raw, &member, sizeof(raw));
    return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}
#endif
