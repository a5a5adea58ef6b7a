// Rectangle fills, plain blits and colour-keyed blits, checked by pixel on
// dummy-system surfaces.
#include <gtest/gtest.h>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kBack = 0xFF000000;
const uint32_t kColour = 0x80FF4020;

class FillTest : public DfbTest
{
};

TEST_F(FillTest, FillsTheScaledClippedRectangle)
{
    const struct {
        int srcX, dstX, srcY, dstY;
        int x, y, w, h;
        HRESULT result;
        int ex, ey, ew, eh; // filled area; ew 0 = nothing
    } cases[] = {
        {1, 1, 1, 1, 2, 3, 5, 4, HR_OK, 2, 3, 5, 4},
        {1, 1, 1, 1, 10, 5, 20, 20, HR_OK, 10, 5, 6, 7}, // clipped at the far edges
        {1, 1, 1, 1, 16, 0, 4, 4, HR_OK, 0, 0, 0, 0},    // wholly outside
        {1, 1, 1, 1, 0, 12, 4, 4, HR_OK, 0, 0, 0, 0},
        {2, 3, 2, 3, 2, 2, 4, 2, HR_OK, 3, 3, 6, 3}, // corners scaled
        {3, 4, 1, 1, 1, 0, 1, 2, HR_OK, 1, 0, 1, 2}, // 4/3..8/3: 1..2 -> width 1
        {1, 1, 1, 1, -1, 0, 4, 4, HR_FAIL, 0, 0, 0, 0},
        {1, 1, 1, 1, 0, -1, 4, 4, HR_FAIL, 0, 0, 0, 0},
        {1, 1, 1, 1, 0, 0, 0, 4, HR_FAIL, 0, 0, 0, 0},
        {1, 1, 1, 1, 0, 0, 4, -2, HR_FAIL, 0, 0, 0, 0},
    };
    IDirectFBSurface* s = MakeSurface(16, 12, DSPF_ARGB, "target");
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        Scale::SetCoeff(c.srcX, c.dstX, c.srcY, c.dstY);
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.result, DG_DrawRectangle(s, c.x, c.y, c.w, c.h, (int)kColour, nullptr));
        testing::internal::GetCapturedStdout();
        Pixels p = ReadPixels(s);
        EXPECT_EQ(c.ew * c.eh, p.Count(0, 0, 16, 12, kColour));
        if (c.ew) {
            EXPECT_TRUE(p.Solid(c.ex, c.ey, c.ew, c.eh, kColour));
        }
    }
}

TEST_F(FillTest, LinesForOnePixelSides)
{
    IDirectFBSurface* s = MakeSurface(8, 8, DSPF_ARGB, "target");
    std::vector<std::string> calls;
    DfbHook<&IDirectFBSurface::DrawLine> hl(
        s, [&](auto original, IDirectFBSurface* self, int x1, int y1, int x2, int y2) {
            calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + "," +
                            std::to_string(x2) + "," + std::to_string(y2));
            return original(self, x1, y1, x2, y2);
        });
    DfbHook<&IDirectFBSurface::FillRectangle> hf(
        s, [&](auto original, IDirectFBSurface* self, int x, int y, int w, int h) {
            calls.push_back("fill " + std::to_string(w) + "x" + std::to_string(h));
            return original(self, x, y, w, h);
        });
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    DG_DrawRectangle(s, 2, 7, 5, 3, (int)kColour, nullptr); // clipped height 1
    DG_DrawRectangle(s, 7, 1, 9, 4, (int)kColour, nullptr); // clipped width 1
    DG_DrawRectangle(s, 0, 0, 2, 2, (int)kColour, nullptr);
    EXPECT_EQ("FillRectangle\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<std::string>{"line 2,7,6,7", "line 7,1,7,4", "fill 2x2"}), calls);
    Pixels p = ReadPixels(s);
    EXPECT_TRUE(p.Solid(2, 7, 5, 1, kColour));
    EXPECT_TRUE(p.Solid(7, 1, 1, 4, kColour));
    EXPECT_EQ(5 + 4 + 4, p.Count(0, 0, 8, 8, kColour));
}

TEST_F(FillTest, NullSurface)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawRectangle(nullptr, 0, 0, 1, 1, 0, nullptr));
    EXPECT_EQ("DGDFB_DrawRectangle: Invalid handleDes!\n", testing::internal::GetCapturedStdout());
}

class BlitTest : public DfbTest
{
protected:
    // Source: 8x6, pixel (x, y) = 0xFF800000 | y << 8 | x.
    IDirectFBSurface* MakeSource(DFBSurfacePixelFormat f = DSPF_ARGB)
    {
        IDirectFBSurface* s = MakeSurface(8, 6, f, "source");
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                FillPixels(s, x, y, 1, 1, Src(x, y));
        return s;
    }
    static uint32_t Src(int x, int y) { return 0xFF800000u | (y << 8) | x; }
};

TEST_F(BlitTest, CopiesClippedRectangles)
{
    const struct {
        int x, y, w, h, sx, sy;
        int ex, ey, ew, eh; // copied area of the destination
    } cases[] = {
        {1, 1, 3, 2, 2, 3, 1, 1, 3, 2},
        {8, 4, 5, 5, 0, 0, 8, 4, 2, 2},  // clipped by the destination
        {0, 0, 5, 5, 6, 4, 0, 0, 2, 2},  // clipped by the source
        {10, 0, 2, 2, 0, 0, 0, 0, 0, 0}, // outside: nothing, HR_OK
        {0, 0, 2, 2, 9, 0, 0, 0, 0, 0},  // source outside
    };
    IDirectFBSurface* src = MakeSource();
    IDirectFBSurface* dst = MakeSurface(10, 6, DSPF_ARGB, "dest");
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " from " << c.sx << "," << c.sy);
        FillPixels(dst, kBack);
        EXPECT_EQ(HR_OK, DG_BitBlt(dst, c.x, c.y, c.w, c.h, src, 0, c.sx, c.sy, 11, nullptr,
                                   START_CONER_TOP_LEFT));
        Pixels p = ReadPixels(dst);
        EXPECT_EQ(10 * 6 - c.ew * c.eh, p.Count(0, 0, 10, 6, kBack));
        for (int j = 0; j < c.eh; ++j)
            for (int i = 0; i < c.ew; ++i)
                EXPECT_EQ(Src(c.sx + i, c.sy + j), p.at(c.ex + i, c.ey + j)) << i << "," << j;
    }
}

TEST_F(BlitTest, ScalesDestinationAndSourcePosition)
{
    IDirectFBSurface* src = MakeSource();
    IDirectFBSurface* dst = MakeSurface(10, 6, DSPF_ARGB, "dest");
    FillPixels(dst, kBack);
    Scale::SetCoeff(1, 2, 1, 2);
    EXPECT_EQ(HR_OK, DG_BitBlt(dst, 1, 1, 2, 1, src, 0, 1, 1, 11, nullptr, START_CONER_TOP_LEFT));
    Pixels p = ReadPixels(dst);
    // Destination {2, 2, 4, 2} from source (2, 2).
    EXPECT_EQ(10 * 6 - 8, p.Count(0, 0, 10, 6, kBack));
    EXPECT_EQ(Src(2, 2), p.at(2, 2));
    EXPECT_EQ(Src(5, 3), p.at(5, 3));
}

TEST_F(BlitTest, RefusesBadArguments)
{
    IDirectFBSurface* src = MakeSource();
    IDirectFBSurface* dst = MakeSurface(10, 6, DSPF_ARGB);
    IDirectFBSurface* dst16 = MakeSurface(10, 6, DSPF_RGB16);
    const struct {
        void* d;
        int x, y, w, h;
        void* s;
        int sx, sy;
    } cases[] = {
        {dst16, 0, 0, 2, 2, src, 0, 0}, // different pixel formats
        {dst, -1, 0, 2, 2, src, 0, 0},    {dst, 0, -1, 2, 2, src, 0, 0},
        {dst, 0, 0, 0, 2, src, 0, 0},     {dst, 0, 0, 2, -2, src, 0, 0},
        {dst, 0, 0, 2, 2, src, -1, 0},    {dst, 0, 0, 2, 2, src, 0, -3},
        {nullptr, 0, 0, 2, 2, src, 0, 0}, {dst, 0, 0, 2, 2, nullptr, 0, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(HR_FAIL, DG_BitBlt(c.d, c.x, c.y, c.w, c.h, c.s, 0, c.sx, c.sy, 11, nullptr,
                                     START_CONER_TOP_LEFT));
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_FAIL,
                  DG_AlphaBlt(c.d, c.x, c.y, c.w, c.h, c.s, 0, c.sx, c.sy, ALPHAMODE_0, 255, 0, 0,
                              0, COLORKEY_SRC, 0xFF00FF, nullptr, START_CONER_TOP_LEFT));
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(BlitTest, ModeSelectsBlittingFlags)
{
    IDirectFBSurface* src = MakeSource();
    IDirectFBSurface* dst = MakeSurface(10, 6, DSPF_ARGB);
    std::vector<int> flags;
    DfbHook<&IDirectFBSurface::SetBlittingFlags> hook(
        dst, [&](auto original, IDirectFBSurface* self, DFBSurfaceBlittingFlags f) {
            flags.push_back((int)f);
            return original(self, f);
        });
    for (int mode : {11, 8, 13, 0})
        DG_BitBlt(dst, 0, 0, 2, 2, src, 0, 0, 0, mode, nullptr, START_CONER_TOP_LEFT);
    EXPECT_EQ((std::vector<int>{0, 1024, 1024, 0}), flags);
}

class AlphaBltTest : public BlitTest
{
protected:
    // 4x1 source: magenta, red, magenta, blue (all opaque) or with alpha.
    IDirectFBSurface* MakeKeyed()
    {
        IDirectFBSurface* s = MakeSurface(4, 1, DSPF_ARGB, "keyed");
        const uint32_t px[] = {0xFFFF00FF, 0x80FF0000, 0xFFFF00FF, 0x400000FF};
        for (int i = 0; i < 4; ++i)
            FillPixels(s, i, 0, 1, 1, px[i]);
        return s;
    }
};

TEST_F(AlphaBltTest, KeyModesAndAlphaModes)
{
    const uint32_t kGreen = 0xFF00FF00;
    const struct {
        int alphaMode, keyMode;
        bool keyed;
        const char* print;
    } cases[] = {
        {0, 0, true, "enter DGDFB_AlphaBltEx!>1118>2>\n"},
        {2, 0, true, ""},
        {1, 0, false, ""}, // alpha mode 1 copies without a key
        {3, 0, false, ""},
        {0, 2, false, ""}, // key mode 2: no key
        {0, 1, false, ""},
        {2, 3, false, ""},
    };
    IDirectFBSurface* src = MakeKeyed();
    IDirectFBSurface* dst = MakeSurface(4, 1, DSPF_ARGB, "dest");
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alphaMode << " key " << c.keyMode);
        FillPixels(dst, kGreen);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK,
                  DG_AlphaBlt(dst, 0, 0, 4, 1, src, 0, 0, 0, (_ALPHAMODE)c.alphaMode, 255, 0, 0, 0,
                              (_COLORKEYMODE)c.keyMode, 0x00FF00FF, nullptr, START_CONER_TOP_LEFT));
        EXPECT_EQ(c.print, testing::internal::GetCapturedStdout());
        Pixels p = ReadPixels(dst);
        EXPECT_EQ(c.keyed ? kGreen : 0xFFFF00FFu, p.at(0, 0));
        EXPECT_EQ(0x80FF0000u, p.at(1, 0)); // copied, alpha as it is: no blending
        EXPECT_EQ(c.keyed ? kGreen : 0xFFFF00FFu, p.at(2, 0));
        EXPECT_EQ(0x400000FFu, p.at(3, 0));
    }
}

TEST_F(AlphaBltTest, KeyIsTheCallersColour)
{
    IDirectFBSurface* src = MakeKeyed();
    IDirectFBSurface* dst = MakeSurface(4, 1, DSPF_ARGB, "dest");
    FillPixels(dst, kBack);
    // Key red: only the red pixel is left out (alpha of the key is ignored).
    DG_AlphaBlt(dst, 0, 0, 4, 1, src, 0, 0, 0, ALPHAMODE_2, 255, 0, 0, 0, COLORKEY_SRC, 0x12FF0000,
                nullptr, START_CONER_TOP_LEFT);
    Pixels p = ReadPixels(dst);
    EXPECT_EQ(0xFFFF00FFu, p.at(0, 0));
    EXPECT_EQ(kBack, p.at(1, 0));
    EXPECT_EQ(0x400000FFu, p.at(3, 0));
}

TEST_F(AlphaBltTest, ClippedAndEmpty)
{
    IDirectFBSurface* src = MakeKeyed();
    IDirectFBSurface* dst = MakeSurface(4, 1, DSPF_ARGB, "dest");
    IDirectFBSurface* dst16 = MakeSurface(4, 1, DSPF_RGB16);
    FillPixels(dst, kBack);
    EXPECT_EQ(HR_OK, DG_AlphaBlt(dst, 2, 0, 4, 1, src, 0, 0, 0, ALPHAMODE_1, 255, 0, 0, 0,
                                 COLORKEY_NONE, 0, nullptr, START_CONER_TOP_LEFT));
    Pixels p = ReadPixels(dst);
    EXPECT_EQ(kBack, p.at(1, 0));
    EXPECT_EQ(0xFFFF00FFu, p.at(2, 0));
    EXPECT_EQ(0x80FF0000u, p.at(3, 0));
    FillPixels(dst, kBack);
    EXPECT_EQ(HR_OK, DG_AlphaBlt(dst, 5, 0, 4, 1, src, 0, 0, 0, ALPHAMODE_1, 255, 0, 0, 0,
                                 COLORKEY_NONE, 0, nullptr, START_CONER_TOP_LEFT));
    EXPECT_EQ(4, ReadPixels(dst).Count(0, 0, 4, 1, kBack));
    EXPECT_EQ(HR_FAIL, DG_AlphaBlt(dst16, 0, 0, 4, 1, src, 0, 0, 0, ALPHAMODE_1, 255, 0, 0, 0,
                                   COLORKEY_NONE, 0, nullptr, START_CONER_TOP_LEFT));
}

} // namespace
