// Signed 16.16 fixed-point numbers with a table-driven sine and cosine.
#include "fixedpoint.h"

namespace
{

// floor(65535 sin(k pi / 2046)) for k = 0..1022, then 65534.
const uint16_t kQuarterWave[1024] = {
#include "generated/FixSinTable.inc"
};

// The angle in turns: bits 14-15 the quadrant, bits 4-13 the table index.
int turnsOf(int angle)
{
    while (angle < 0)
        angle += fixedpoint::TWO_PI.intValue;
    return fixedpoint::fixmul(angle, fixedpoint::INV_TWO_PI.intValue);
}

} // namespace

// Constant initialisers (constexpr constructor): set before any dynamic
// initialiser of the program can take a sine.
const fixedpoint fixedpoint::TWO_PI = fixedpoint(6.2831855f);
const fixedpoint fixedpoint::INV_TWO_PI = fixedpoint(0.15915494f);

int fixedpoint::fixsin16(int angle)
{
    const int t = turnsOf(angle);
    int v = (t & 0x4000) ? kQuarterWave[~(t >> 4) & 0x3FF] : kQuarterWave[(t >> 4) & 0x3FF];
    v = fixmul(v, 0x10000);
    return (t & 0x8000) ? -v : v;
}

int fixedpoint::fixcos16(int angle)
{
    const int t = turnsOf(angle);
    const uint32_t u = (static_cast<uint32_t>(t) + 0x4000u) >> 4;
    int v = (t & 0x4000) ? kQuarterWave[u & 0x3FF] : kQuarterWave[~u & 0x3FF];
    v = fixmul(v, 0x10000);
    return (u & 0x800) ? -v : v;
}

fixedpoint operator*(int i, fixedpoint f)
{
    return f * i;
}
