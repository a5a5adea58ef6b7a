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

// Copies the text of a field of `width` bytes (terminated or not) into the
// caller's buffer of `size` bytes as snprintf(dst, size, "%s", field) would;
// returns the text's length. Nothing is written for a null buffer.
inline int SetupTextOut(char* dst, int size, const unsigned char* field, size_t width)
{
    size_t length = strnlen(reinterpret_cast<const char*>(field), width);
    if (dst == nullptr || size <= 0)
        return static_cast<int>(length);
    size_t n = length < static_cast<size_t>(size) - 1 ? length : static_cast<size_t>(size) - 1;
    memcpy(dst, field, n);
    dst[n] = 0;
    return static_cast<int>(length);
}

// Stores at most `limit` characters of text (limit < width) and a zero into a
// field of `width` bytes; with `pad` the rest of the field is zeroed too.
inline void SetupStoreText(unsigned char* field, size_t width, const char* text, size_t limit,
                           bool pad)
{
    size_t n = strnlen(text, limit);
    memmove(field, text, n);
    if (pad)
        memset(field + n, 0, width - n);
    else
        field[n] = 0;
}

// Zeroes a field of `width` bytes, then stores at most n - 1 characters of
// text and a zero (n is cut to the field).
inline void SetupStoreTextN(unsigned char* field, size_t width, const char* text, int n)
{
    memset(field, 0, width);
    if (n <= 0)
        return;
    size_t room = static_cast<size_t>(n) < width ? static_cast<size_t>(n) : width;
    SetupStoreText(field, width, text, room - 1, false);
}
