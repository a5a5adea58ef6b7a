// Gradient colours: channel blending per pixel format and the four kinds.
#include "GradientTool.h"

#include <gtest/gtest.h>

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

} // namespace
