// Gradient colours: channel blending per pixel format and the four kinds.
#include "GradientTool.h"

#include <gtest/gtest.h>
#include <limits.h>

namespace
{

// Blends are exact only at one end: compare channel by channel within 1.
void expectNearColour(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(static_cast<int>(actual >> shift & 0xFF),
                    static_cast<int>(expected >> shift & 0xFF), 1)
            << std::hex << actual << " vs " << expected;
}

TEST(GradientBlend, Channel)
{
    EXPECT_EQ(GradientTool::BlendChannel(200, 100, 0), 100);
    EXPECT_EQ(GradientTool::BlendChannel(200, 100, 255), 199);
    // Rising towards b, ratio 0 gives nearly b and 255 exactly a.
    EXPECT_EQ(GradientTool::BlendChannel(100, 200, 0), 199);
    EXPECT_EQ(GradientTool::BlendChannel(100, 200, 255), 100);
    EXPECT_EQ(GradientTool::BlendChannel(0, 255, 128), 126); // (-255 x -127) >> 8
    EXPECT_EQ(GradientTool::BlendChannel(7, 7, 99), 7);
    EXPECT_EQ(GradientTool::BlendChannel(200, 100, 256), 100); // only the low 8 bits count
}

TEST(GradientBlend, ColourPerPixelFormat)
{
    struct Case {
        int format;
        uint32_t a, b, expected;
    };
    // Ratio 128 between a (full) and b (zero) gives a little under half of a per channel.
    const Case cases[] = {
        {2, 0xFFFF0000, 0xFF0000FF, 0xFF7F007E},
        {3, 0xFFFF0000, 0xFF0000FF, 0xFF7F007E},
        {10, 0xFFFF0000, 0xFF0000FF, 0xFF7F007E},
        {0, 0xFF, 0x00, (3u << 5) | (3u << 2) | 1u},         // 3-3-2: 7->3, 7->3, 3->1
        {1, 0xFFFF, 0x0000, (15u << 11) | (31u << 5) | 15u}, // 5-6-5
        {7, 0xFFFF, 0x0000, (0u << 15) | (15u << 10) | (15u << 5) | 15u},
        {8, 0xFFFF, 0x0000, 0x7777},
        {9, 0xFFFF, 0x0000, 0x7777},
        {12, 0xFFFF, 0x0000, 0x7777},
        {11, 0xFFFF, 0x0000, (15u << 11) | (15u << 6) | (15u << 1) | 0u},
        {4, 0xFFFFFFFF, 0x12345678, 0}, // no channels: 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GradientTool::BlendColor(c.a, c.b, 128, c.format), c.expected)
            << "format " << c.format;
        // Through GetBlendColor: constant text colour a over constant background b at coverage 128.
        GradientTool g;
        g.m_kind = GradientTool::HORIZONTAL;
        g.m_format = c.format;
        g.m_rect = {0, 0, 10, 10};
        g.m_colourA[0] = g.m_colourA[1] = c.a;
        g.m_colourB[0] = g.m_colourB[1] = c.b;
        EXPECT_EQ(g.GetBlendColor(5, 5, 128), c.expected) << "format " << c.format;
        EXPECT_EQ(g.GetBlendColor(0, 5, 128), c.b) << "outside: unblended";
    }
    // Channels never bleed into each other, and the upper bits of 16-bit formats stay clear.
    EXPECT_EQ(GradientTool::BlendColor(0xFFFFFFFF, 0xFFFFFFFF, 77, 1), 0xFFFFu);
    EXPECT_EQ(GradientTool::BlendColor(0x12345678, 0x12345678, 77, 2), 0x12345678u);
}

class Gradient : public ::testing::Test
{
protected:
    GradientTool g;
    void SetUp() override
    {
        g.m_format = 2;
        g.m_rect = {10, 20, 100, 50};
        g.m_colourA[0] = 0xFF000000; // text: black to white
        g.m_colourA[1] = 0xFFFFFFFF;
        g.m_colourB[0] = 0xFF0000FF; // background: blue to red
        g.m_colourB[1] = 0xFFFF0000;
    }
};

TEST_F(Gradient, HorizontalAndVerticalEnds)
{
    g.m_kind = GradientTool::HORIZONTAL;
    EXPECT_EQ(g.GetGradientColorA(10, 0), 0xFF000000u);
    EXPECT_EQ(g.GetGradientColorA(110, 0), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetGradientColorA(60, 0),
              0xFF7E7E7Eu); // ratio 50 x 255 / 100 = 127: 127 x 255 >> 8
    EXPECT_EQ(g.GetGradientColorB(5, 0), 0xFF0000FFu);
    g.m_kind = GradientTool::VERTICAL;
    EXPECT_EQ(g.GetGradientColorA(0, 20), 0xFF000000u);
    EXPECT_EQ(g.GetGradientColorA(0, 70), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetGradientColorA(0, 45), 0xFF7E7E7Eu);
}

TEST_F(Gradient, BlendColorOutsideAndInside)
{
    g.m_kind = GradientTool::HORIZONTAL;
    // Outside the area: the background's own colours, unblended, whatever the coverage.
    EXPECT_EQ(g.GetBlendColor(10, 0, 255), 0xFF0000FFu);
    EXPECT_EQ(g.GetBlendColor(200, 0, 255), 0xFFFF0000u);
    // Inside: full coverage gives the text gradient, none the background gradient.
    expectNearColour(g.GetBlendColor(60, 0, 0), g.GetGradientColorB(60, 0));
    expectNearColour(g.GetBlendColor(60, 0, 255), g.GetGradientColorA(60, 0));
    g.m_kind = GradientTool::VERTICAL;
    EXPECT_EQ(g.GetBlendColor(0, 20, 255), 0xFF0000FFu);
    EXPECT_EQ(g.GetBlendColor(0, 70, 255), 0xFFFF0000u);
    EXPECT_EQ(g.GetBlendColor(0, 45, 128),
              GradientTool::BlendColor(0xFF7E7E7E, g.GetGradientColorB(0, 45), 128, 2));
}

TEST_F(Gradient, DiagonalKinds)
{
    g.m_inner = {10, 20, 110, 70};
    g.m_kind = GradientTool::DIAGONAL_DOWN;
    EXPECT_EQ(g.GetGradientColorA(10, 40), 0xFF000000u);  // left edge
    EXPECT_EQ(g.GetGradientColorA(50, 20), 0xFF000000u);  // top edge
    EXPECT_EQ(g.GetGradientColorA(110, 40), 0xFFFFFFFFu); // past the box
    // (50 x 25 x 255) / (100 x 50) = 63
    EXPECT_EQ(g.GetGradientColorA(60, 45), GradientTool::BlendColor(0xFFFFFFFF, 0xFF000000, 63, 2));
    EXPECT_EQ(g.GetBlendColor(60, 20, 200), 0xFF0000FFu);
    EXPECT_EQ(g.GetBlendColor(60, 70, 200), 0xFFFF0000u);

    g.m_kind = GradientTool::DIAGONAL_UP;
    g.m_inner = {10, 70, 110, 20}; // rises from bottom left
    EXPECT_EQ(g.GetGradientColorA(10, 40), 0xFF000000u);
    EXPECT_EQ(g.GetGradientColorA(50, 70), 0xFF000000u); // bottom edge
    EXPECT_EQ(g.GetGradientColorA(110, 40), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetGradientColorA(50, 20), 0xFFFFFFFFu); // top edge
    // (40 x 25 x 255) / (100 x 50) = 51
    EXPECT_EQ(g.GetGradientColorA(50, 45), GradientTool::BlendColor(0xFFFFFFFF, 0xFF000000, 51, 2));
    EXPECT_EQ(g.GetBlendColor(50, 20, 10), 0xFF0000FFu);
    EXPECT_EQ(g.GetBlendColor(50, 70, 10), 0xFFFF0000u);
    expectNearColour(g.GetBlendColor(50, 45, 0), g.GetGradientColorB(50, 45));

    g.m_kind = 4;
    EXPECT_EQ(g.GetGradientColorA(50, 45), 0u);
    EXPECT_EQ(g.GetBlendColor(50, 45, 255), 0u);
}

TEST_F(Gradient, ZeroSizedBoxDoesNotDivideByZero)
{
    g.m_kind = GradientTool::DIAGONAL_DOWN;
    g.m_inner = {10, 20, 10, 20};
    EXPECT_EQ(g.GetGradientColorA(50, 40), 0xFF000000u); // start colour
    g.m_kind = GradientTool::DIAGONAL_UP;
    EXPECT_EQ(g.GetGradientColorA(50, 40), 0xFF000000u);
    g.m_kind = GradientTool::HORIZONTAL;
    g.m_rect.w = 0;
    EXPECT_EQ(g.GetGradientColorA(10, 0), 0xFF000000u);
    EXPECT_EQ(g.GetGradientColorA(11, 0), 0xFFFFFFFFu);
}

#if defined(__SIZEOF_INT128__)
// The colours as the formulas give them in unbounded integers (128 bits
// hold every product of int differences and 255), to compare with.
typedef __int128 Wide;

Wide Min(Wide a, Wide b)
{
    return a < b ? a : b;
}
Wide Max(Wide a, Wide b)
{
    return a > b ? a : b;
}

struct Reference {
    const GradientTool& g;
    enum Where { START, END, BETWEEN, NONE };
    Where where(int px, int py, int* ratio) const
    {
        const Wide x = px, y = py, rx = g.m_rect.x, ry = g.m_rect.y;
        const Wide right = rx + g.m_rect.w, bottom = ry + g.m_rect.h;
        const Wide x1 = g.m_inner.x1, y1 = g.m_inner.y1, x2 = g.m_inner.x2, y2 = g.m_inner.y2;
        auto ratioOf = [](Wide num, Wide den) {
            return den == 0 ? 0 : (int)((num * 255 / den) & 0xFF);
        };
        switch (g.m_kind) {
        case GradientTool::HORIZONTAL:
            *ratio = ratioOf(x - rx, g.m_rect.w);
            return x <= rx ? START : x >= right ? END : BETWEEN;
        case GradientTool::VERTICAL:
            *ratio = ratioOf(y - ry, g.m_rect.h);
            return y <= ry ? START : y >= bottom ? END : BETWEEN;
        case GradientTool::DIAGONAL_DOWN:
            *ratio = ratioOf((x - x1) * (y - y1), (x2 - x1) * (y2 - y1));
            if (x <= Min(rx, x1) || y <= Min(ry, y1))
                return START;
            return x < Max(right, x2) && y < Max(bottom, y2) ? BETWEEN : END;
        case GradientTool::DIAGONAL_UP:
            *ratio = ratioOf((x - x1) * (y - y2), (x2 - x1) * (y1 - y2));
            if (x <= Min(rx, x1) || y >= Max(y1, bottom))
                return START;
            return x >= Max(x2, right) || y <= Min(ry, y2) ? END : BETWEEN;
        }
        return NONE;
    }
    uint32_t colour(const uint32_t pair[2], int x, int y) const
    {
        int ratio = 0;
        switch (where(x, y, &ratio)) {
        case START:
            return pair[0];
        case END:
            return pair[1];
        case BETWEEN:
            return GradientTool::BlendColor(pair[1], pair[0], ratio, g.m_format);
        default:
            return 0;
        }
    }
    uint32_t blend(int px, int py, unsigned char alpha) const
    {
        const Wide x = px, y = py, rx = g.m_rect.x, ry = g.m_rect.y;
        const Wide right = rx + g.m_rect.w, bottom = ry + g.m_rect.h;
        const Wide x1 = g.m_inner.x1, y1 = g.m_inner.y1, x2 = g.m_inner.x2, y2 = g.m_inner.y2;
        bool atStart = false, atEnd = false;
        switch (g.m_kind) {
        case GradientTool::HORIZONTAL:
            atStart = x <= rx, atEnd = x >= right;
            break;
        case GradientTool::VERTICAL:
            atStart = y <= ry, atEnd = y >= bottom;
            break;
        case GradientTool::DIAGONAL_DOWN:
            atStart = x <= Min(rx, x1) || y <= Min(ry, y1);
            atEnd = x >= Max(x2, right) || y >= Max(y2, bottom);
            break;
        case GradientTool::DIAGONAL_UP:
            atStart = x <= Min(rx, x1) || y <= Min(ry, y2);
            atEnd = x >= Max(x2, right) || y >= Max(y1, bottom);
            break;
        default:
            return 0;
        }
        if (atStart)
            return g.m_colourB[0];
        if (atEnd)
            return g.m_colourB[1];
        return GradientTool::BlendColor(colour(g.m_colourA, px, py), colour(g.m_colourB, px, py),
                                        alpha, g.m_format);
    }
};
#endif

// Rectangles, corner boxes and points at and near the ends of the int
// range (sums and differences beyond an int, products beyond 64 bits) give
// the colours of the formulas, exactly as in unbounded integers, in each
// kind; the sanitizers' build finds no overflow on the way.
TEST_F(Gradient, EveryIntRectangleAndPointHasItsColour)
{
    const GradientTool::Rect rects[] = {
        {2000000000, 2000000000, 2000000000, 2000000000},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN},
        {-5, 7, INT_MAX, 3},
        {10, 20, 100, 50},
    };
    const GradientTool::Box inners[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
        {-3, 7, INT_MAX, INT_MIN},
        {10, 70, 110, 20},
    };
    const int values[] = {INT_MIN, INT_MIN + 1, -1000000000, -1,          0,
                          1,       45,          2000000001,  INT_MAX - 1, INT_MAX};
    int between = 0;
    for (const auto& rect : rects)
        for (const auto& inner : inners)
            for (int kind = GradientTool::HORIZONTAL; kind <= GradientTool::DIAGONAL_UP; ++kind) {
                g.m_kind = kind;
                g.m_rect = rect;
                g.m_inner = inner;
                for (int x : values)
                    for (int y : values) {
                        const uint32_t a = g.GetGradientColorA(x, y);
                        const uint32_t b = g.GetGradientColorB(x, y);
                        const uint32_t blended = g.GetBlendColor(x, y, 200);
#if defined(__SIZEOF_INT128__)
                        SCOPED_TRACE(testing::Message()
                                     << "kind " << kind << ", rect " << rect.x << "," << rect.y
                                     << "," << rect.w << "," << rect.h << ", inner " << inner.x1
                                     << "," << inner.y1 << "," << inner.x2 << "," << inner.y2
                                     << ", point " << x << "," << y);
                        const Reference ref{g};
                        int ratio = 0;
                        between += ref.where(x, y, &ratio) == Reference::BETWEEN;
                        ASSERT_EQ(ref.colour(g.m_colourA, x, y), a);
                        ASSERT_EQ(ref.colour(g.m_colourB, x, y), b);
                        ASSERT_EQ(ref.blend(x, y, 200), blended);
#else
                        (void)a, (void)b, (void)blended;
#endif
                    }
            }
#if defined(__SIZEOF_INT128__)
    EXPECT_GT(between, 100); // the points between the ends are many
#endif
}

} // namespace
