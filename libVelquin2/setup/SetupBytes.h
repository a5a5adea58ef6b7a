// Reading and writing fields of the settings blocks. The blocks are raw
// little-endian bytes and many fields are not naturally aligned, so every
// access goes through memcpy at a byte offset.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

template <class T> inline T SetupRead(const void* block, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const unsigned char*>(block) + offset, sizeof(T));
    return value;
}

template <class T> inline void SetupWrite(void* block, size_t offset, T value)
{
    memcpy(static_cast<unsigned char*>(block) + offset, &value, sizeof(T));
}
