// DG_PixelConvert: colours split into 8-bit channels (each field's bits at the
// top of its byte) and built again in the target format.
#include "Platform_Lib/Graphics/PixelConvert.h"

#include <stdint.h>

namespace
{

struct Argb {
    uint32_t a, r, g, b;
};

// Bits [lo, lo + n) of v, placed at the top of a byte.
uint32_t field(uint32_t v, int lo, int n)
{
    return ((v >> lo) & ((1u << n) - 1)) << (8 - n);
}

Argb decode(int format, uint32_t c)
{
    switch (format) {
    case 0:
        return {255, field(c, 5, 3), field(c, 2, 3), field(c, 0, 2)};
    case 1:
        return {255, field(c, 11, 5), field(c, 5, 6), field(c, 0, 5)};
    case 2:
        return {c >> 24, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF};
    case 3:
        return {c & 0xFF, c >> 24, c >> 16 & 0xFF, c >> 8 & 0xFF};
    case 7:
        return {(c & 0x8000) ? 0x80u : 0u, field(c, 10, 5), field(c, 5, 5), field(c, 0, 5)};
    case 8:
        return {field(c, 12, 4), field(c, 8, 4), field(c, 4, 4), field(c, 0, 4)};
    case 11:
        return {(c & 1) ? 0x80u : 0u, field(c, 11, 5), field(c, 6, 5), field(c, 1, 5)};
    case 12:
        return {field(c, 0, 4), field(c, 12, 4), field(c, 8, 4), field(c, 4, 4)};
    default:
        return {0, 0, 0, 0};
    }
}

uint32_t encode(int format, const Argb& p)
{
    switch (format) {
    case 0:
        return (p.r & 0xE0) | (p.g >> 3 & 0x1C) | p.b >> 6;
    case 1:
        return p.r >> 3 << 11 | p.g >> 2 << 5 | p.b >> 3;
    case 2:
        return p.a << 24 | p.r << 16 | p.g << 8 | p.b;
    case 3:
        return p.r << 24 | p.g << 16 | p.b << 8 | p.a;
    case 7:
        return (p.a & 0x80) << 8 | p.r >> 3 << 10 | p.g >> 3 << 5 | p.b >> 3;
    case 8:
        return p.a >> 4 << 12 | p.r >> 4 << 8 | p.g >> 4 << 4 | p.b >> 4;
    case 11:
        return p.r >> 3 << 11 | p.g >> 3 << 6 | p.b >> 3 << 1 | p.a >> 7;
    case 12:
        return p.r >> 4 << 12 | p.g >> 4 << 8 | p.b >> 4 << 4 | p.a >> 4;
    default:
        return 0;
    }
}

} // namespace

extern "C" int DG_PixelConvert(_PIXELFORMAT from, int colour, _PIXELFORMAT to)
{
    if (from == to)
        return colour;
    return static_cast<int>(encode(to, decode(from, static_cast<uint32_t>(colour))));
}
