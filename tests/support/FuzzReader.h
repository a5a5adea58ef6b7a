// A fuzz target's input read as big-endian numbers of a few bytes each; past
// its end every byte reads as 0, so any input decodes to some case.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FuzzReader {
    const uint8_t* p;
    size_t n;
    uint32_t Take(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = (v << 8) | (n ? *p : 0);
            if (n) {
                ++p;
                --n;
            }
        }
        return v;
    }
};
