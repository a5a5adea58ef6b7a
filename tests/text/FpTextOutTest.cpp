// flashpane's reduced text output: DG_TextOut of a real renderer into
// surfaces of flashpane's drawing layer (graphics-pool memory behind the
// engine models), read back through the surface's CPU address.
#include <gtest/gtest.h>

#include "FpDrawSupport.h"
#include "render.h"

namespace
{

char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const uint32_t kBack = 0xFF102030;

class FpTextOut : public FpDraw
{
protected:
    static SURFACEHANDLE Filled(int w, int h)
    {
        SURFACEHANDLE s = Surface(w, h, PIXELFORMAT_ARGB8888);
        surface_info_t* info = static_cast<surface_info_t*>(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(static_cast<uint8_t*>(info->desc.address) + y * info->desc.pitch +
                                4 * x,
                            &kBack, 4);
        return s;
    }
};

// flashpane's call: style 0, colours in the surface's format. The full
// block's interior is the text colour shaded towards colour2 at coverage
// 255; nothing outside the box x 10..109, y 20..49 changes.
TEST_F(FpTextOut, FullBlockInsideTheBox)
{
    FontRenderer renderer(kSans);
    ASSERT_TRUE(renderer.HasEngine());
    SURFACEHANDLE s = Filled(160, 80);
    ASSERT_NE(nullptr, s);
    char text[] = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88";
    renderer.DG_TextOut(s, 10, 20, 100, 30, (int)0xFFE0C0A0, (int)kBack, text, CHARSET_UTF8, 0, -1,
                        nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f, -1.0f,
                        -1, -1, -1, -1, -1, -1, nullptr);
    int inside = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool box = x >= 10 && x <= 109 && y >= 20 && y <= 49;
            const uint32_t v = Pixel32(s, x, y);
            if (!box)
                EXPECT_EQ(kBack, v) << x << "," << y;
            else
                inside += v == 0xFFDFBF9F ? 1 : 0;
        }
    EXPECT_GT(inside, 100 * 20); // six blocks fill most of the box's width
    EXPECT_EQ(0xFFDFBF9Fu, Pixel32(s, 109, 35));
}

// Rotated text in the reduced build stays inside its surface.
TEST_F(FpTextOut, RotatedInsideSurface)
{
    FontRenderer renderer(kSans);
    SURFACEHANDLE s = Filled(40, 30);
    char text[] = "Rotated text";
    renderer.DG_TextOut(s, -10, -10, 80, 60, (int)0xFFFFFFFF, (int)kBack, text, CHARSET_UTF8, 0x11,
                        -1, nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 45.0f,
                        1.0f, -1, -1, -1, -1, -1, -1, nullptr);
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ink += Pixel32(s, x, y) != kBack ? 1 : 0;
    EXPECT_GT(ink, 0);
}

} // namespace
