// 16.16 fixed-point arithmetic and the table-driven sine and cosine.
#include "fixedpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

const double kTurn = 2 * M_PI;

int toFix(double radians)
{
    return static_cast<int>(radians * 65536.0);
}

TEST(FixedPoint, ConstantsAndConversions)
{
    EXPECT_EQ(fixedpoint::TWO_PI.intValue, 411774);
    EXPECT_EQ(fixedpoint::INV_TWO_PI.intValue, 10430);
    EXPECT_EQ(fixedpoint::fromFloat(-1.5f), -98304);
    EXPECT_EQ(fixedpoint::fromFloat(0.99999f), 65535); // truncated, not rounded
    EXPECT_EQ(fixedpoint(3).intValue, 3 << 16);
    EXPECT_EQ(fixedpoint(-2).intValue, -131072);
    EXPECT_EQ(fixedpoint(2.25).intValue, 0x24000);
    EXPECT_EQ(fixedpoint(-0.5f).intValue, -32768);
}

TEST(FixedPoint, Arithmetic)
{
    EXPECT_EQ(fixedpoint::fixmul(0x18000, 0x18000), 0x24000);
    EXPECT_EQ(fixedpoint::fixmul(-0x18000, 0x18000), -0x24000);
    const fixedpoint a(1.5f), b(2.0f);
    EXPECT_EQ((a + b).intValue, fixedpoint(3.5f).intValue);
    EXPECT_EQ((a + 2).intValue, fixedpoint(3.5f).intValue);
    EXPECT_EQ((a * b).intValue, fixedpoint(3).intValue);
    // Multiplying by an int scales the raw word.
    EXPECT_EQ((a * 3).intValue, fixedpoint(4.5f).intValue);
    EXPECT_EQ((3 * a).intValue, fixedpoint(4.5f).intValue);
    fixedpoint c = a;
    c += b;
    c *= fixedpoint(2);
    EXPECT_EQ(c.intValue, fixedpoint(7).intValue);
    c *= -1;
    EXPECT_EQ(c.intValue, fixedpoint(-7).intValue);
}

TEST(FixedPoint, SineAndCosineAtTheTableValues)
{
    EXPECT_EQ(fixedpoint::fixsin16(0), 0);
    EXPECT_EQ(fixedpoint::fixsin16(102943), 65534); // a quarter turn
    EXPECT_EQ(fixedpoint::fixcos16(0), 65534);
    EXPECT_EQ(fixedpoint::fixcos16(102943), 0);
    EXPECT_EQ(fixedpoint::fixsin16(2 * 102943), 0);
    EXPECT_EQ(fixedpoint::fixsin16(3 * 102943 + 2), -65534);
    // Table entries 1 and 4 are 100 and 402.
    EXPECT_EQ(fixedpoint::fixsin16(101), 100);
    EXPECT_EQ(fixedpoint::fixsin16(4 * 101), 402);
}

TEST(FixedPoint, NegativeAnglesAndManyTurns)
{
    for (int angle : {1, 5000, 102943, 300000, 411000}) {
        EXPECT_EQ(fixedpoint::fixsin16(-angle), fixedpoint::fixsin16(411774 - angle)) << angle;
        EXPECT_EQ(fixedpoint::fixcos16(-angle), fixedpoint::fixcos16(411774 - angle)) << angle;
        // Angles beyond one turn need no reduction; the 16.16 turn is not
        // exact, so three turns on may land one table step away.
        EXPECT_NEAR(fixedpoint::fixsin16(angle + 3 * 411774), fixedpoint::fixsin16(angle), 102)
            << angle;
        EXPECT_NEAR(fixedpoint::fixcos16(angle + 3 * 411774), fixedpoint::fixcos16(angle), 102)
            << angle;
    }
}

TEST(FixedPoint, FullTurnAgainstDoublePrecision)
{
    // The table holds a quarter wave in 1024 steps (about 100 per step of
    // 65536); the index is truncated, so the error stays within two steps.
    int worstSin = 0, worstCos = 0;
    for (int i = -4096; i <= 4096; ++i) {
        const double rad = i * kTurn / 4096 + 0.0003;
        const int angle = toFix(rad);
        worstSin = std::max(worstSin, std::abs(fixedpoint::fixsin16(angle) -
                                               static_cast<int>(std::sin(rad) * 65536)));
        worstCos = std::max(worstCos, std::abs(fixedpoint::fixcos16(angle) -
                                               static_cast<int>(std::cos(rad) * 65536)));
    }
    EXPECT_LE(worstSin, 210);
    EXPECT_LE(worstCos, 210);
    EXPECT_GT(worstSin, 0); // it is a table, not the library sine
}

} // namespace
