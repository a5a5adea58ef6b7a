// Coordinate scaling and rectangle intersection.
#include <gtest/gtest.h>
#include <limits.h>

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/Scale.h"

namespace
{

class ScaleTest : public ::testing::Test
{
protected:
    void TearDown() override { Scale::SetCoeff(1, 1, 1, 1); }
};

TEST_F(ScaleTest, StartsAtOneAndChangesNothing)
{
    EXPECT_EQ(1, Scale::GetSrcX());
    EXPECT_EQ(1, Scale::GetDstX());
    EXPECT_EQ(1, Scale::GetSrcY());
    EXPECT_EQ(1, Scale::GetDstY());
    EXPECT_EQ(720, Scale::AdjustW(720));
    EXPECT_EQ(-5, Scale::AdjustX(-5));
}

TEST_F(ScaleTest, SetCoeffStoresInOrder)
{
    Scale::SetCoeff(2, 3, 5, 7);
    EXPECT_EQ(2, Scale::SRC_X);
    EXPECT_EQ(3, Scale::DST_X);
    EXPECT_EQ(5, Scale::SRC_Y);
    EXPECT_EQ(7, Scale::DST_Y);
    EXPECT_EQ(2, Scale::GetSrcX());
    EXPECT_EQ(3, Scale::GetDstX());
    EXPECT_EQ(5, Scale::GetSrcY());
    EXPECT_EQ(7, Scale::GetDstY());
}

struct ScaleCase {
    int srcX, dstX, srcY, dstY;
    int in;
    int x, y; // AdjustX/AdjustW and AdjustY/AdjustH of in
};

TEST_F(ScaleTest, AdjustTable)
{
    const ScaleCase cases[] = {
        {1280, 1920, 720, 1080, 640, 960, 960},
        {1280, 1920, 720, 1080, 100, 150, 150},
        {1280, 1920, 720, 1080, -3, -4, -4}, // truncation toward zero
        {1280, 1920, 720, 1080, 0, 0, 0},
        {1920, 1280, 1080, 720, 1919, 1279, 1279},
        {0, 1920, 0, 1080, 640, 0, 0}, // source factor 0
        {0, 0, 0, 0, -7, 0, 0},
        {1, 3, 1, 5, 0x40000000, (int)0xC0000000, 0x40000000}, // product wraps to 32 bits
        {2, INT_MAX, 1, 2, 2, -1, 4},                          // 2 * INT_MAX wraps to -2
        {-1, 1, -1, 1, INT_MIN, INT_MIN, INT_MIN},             // INT_MIN / -1 wraps
        {-2, 4, 3, -6, 5, -10, -10},
    };
    for (const ScaleCase& c : cases) {
        Scale::SetCoeff(c.srcX, c.dstX, c.srcY, c.dstY);
        SCOPED_TRACE(testing::Message() << c.srcX << "," << c.dstX << "," << c.srcY << "," << c.dstY
                                        << " in " << c.in);
        EXPECT_EQ(c.x, Scale::AdjustX(c.in));
        EXPECT_EQ(c.x, Scale::AdjustW(c.in));
        EXPECT_EQ(c.y, Scale::AdjustY(c.in));
        EXPECT_EQ(c.y, Scale::AdjustH(c.in));
    }
}

struct IntersectCase {
    rect_t a, b, out;
};

TEST(IntersectRectTest, Table)
{
    const IntersectCase cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}}, // right edge inclusive: touching
        {{0, 0, 10, 10}, {9, 9, 5, 5}, {9, 9, 1, 1}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}}, // inside
        {{2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {-5, -5, 10, 10}, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {-20, 0, 5, 5}, {0, 0, 0, 0}}, // left of
        {{0, 0, 10, 10}, {0, 10, 5, 5}, {0, 0, 0, 0}},  // below
        {{0, 0, 10, 10}, {0, -5, 5, 5}, {0, 0, 0, 0}},  // above (bottom -1)
        {{5, 5, 10, 10}, {0, 0, 6, 6}, {5, 5, 1, 1}},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}}, // empty a
        {{0, 0, INT_MAX, INT_MAX}, {100, 100, INT_MAX, 1}, {100, 100, INT_MAX - 100, 1}},
    };
    for (const IntersectCase& c : cases) {
        rect_t a = c.a, b = c.b, out = {7, 7, 7, 7};
        SCOPED_TRACE(testing::Message()
                     << "a {" << a.x << "," << a.y << "," << a.w << "," << a.h << "} b {" << b.x
                     << "," << b.y << "," << b.w << "," << b.h << "}");
        EXPECT_EQ(&out, GetIntersectRect(&out, &a, &b));
        EXPECT_EQ(c.out.x, out.x);
        EXPECT_EQ(c.out.y, out.y);
        EXPECT_EQ(c.out.w, out.w);
        EXPECT_EQ(c.out.h, out.h);

        DFBRectangle da = {a.x, a.y, a.w, a.h}, db = {b.x, b.y, b.w, b.h};
        DFBRectangle d = DirectFB_GetIntersectRect(&da, &db);
        EXPECT_EQ(c.out.x, d.x);
        EXPECT_EQ(c.out.y, d.y);
        EXPECT_EQ(c.out.w, d.w);
        EXPECT_EQ(c.out.h, d.h);
    }
}

} // namespace
