// Drawing PNG and bitmap files into dummy-system surfaces, and the
// streaming PNG decoder.
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <cmath>

#include "DfbFixture.h"
#include "FileBlock.h"
#include "FileClock.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "TestFiles.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kBack = 0xFF203040;
// More than a cache entry takes besides its pixels.
const size_t kBookkeeping = 1024;

// 0xRRGGBBAA of the test pattern: every pixel different, alpha varied.
uint32_t Pattern(int x, int y)
{
    return ((uint32_t)(x * 7 + 1) << 24) | ((uint32_t)(y * 3 + 2) << 16) |
           ((uint32_t)((x + y) & 0xFF) << 8) | (uint32_t)((x * 5 + y * 11) & 0xFF);
}
uint32_t Noise(int x, int y)
{
    uint32_t v = (uint32_t)x * 2654435761u ^ (uint32_t)y * 40503u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}
// The ARGB word the surface should hold for it.
uint32_t Argb(uint32_t rgba)
{
    return (rgba >> 8) | (rgba << 24);
}

class PngDrawTest : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        dir = testing_support::MakeTempDir("png");
    }
    void TearDown() override
    {
        for (DGIMAGEHDR* h : headers)
            DG_FreePngHeader(h);
        // Restored here, so that a test ending early leaves no small limit
        // or kept surfaces to the tests after it.
        if (limitLowered)
            DG_ImageCacheLimit(oldLimit);
        if (surfacesKept)
            DG_ImageCacheKeepSurfaces(false);
        dfbtest::ResetClock();
        DfbTest::TearDown();
    }
    // Sets the image cache's byte limit until the test ends.
    void LimitCache(size_t bytes)
    {
        const size_t old = DG_ImageCacheLimit(bytes);
        if (!limitLowered)
            oldLimit = old;
        limitLowered = true;
    }
    // The cache holds one entry of these pixels, with its key and
    // bookkeeping.
    void ExpectCacheHolds(size_t pixelBytes)
    {
        EXPECT_GT(DG_ImageCacheBytes(), pixelBytes);
        EXPECT_LT(DG_ImageCacheBytes(), pixelBytes + kBookkeeping);
    }
    // Keeps surfaces over cached pixels until the test ends.
    void KeepSurfaces()
    {
        DG_ImageCacheKeepSurfaces(true);
        surfacesKept = true;
    }
    // Writes the PNG and reads its header (freed by the fixture); the file
    // is then drawn as one written long before.
    DGIMAGEHDR* Header(const std::string& name, const imagefiles::Png& png)
    {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(imagefiles::WritePng(path, png));
        dfbtest::LetFileTimesSettle();
        DGIMAGEHDR* h = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_GetPngHeader(const_cast<char*>(path.c_str()), &h));
        testing::internal::GetCapturedStdout();
        if (h)
            headers.push_back(h);
        return h;
    }
    void ExpectImageAt(const Pixels& p, int x0, int y0, int w, int h)
    {
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (p.at(x0 + x, y0 + y) != Argb(Pattern(x, y)) && bad++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                                  << p.at(x0 + x, y0 + y) << " want " << Argb(Pattern(x, y));
        EXPECT_EQ(0, bad);
    }

    std::string dir;
    std::vector<DGIMAGEHDR*> headers;
    bool limitLowered = false;
    size_t oldLimit = 0;
    bool surfacesKept = false;
};

TEST_F(PngDrawTest, SameSizeBoxDrawsExactArgbWords)
{
    DGIMAGEHDR* h = Header("a.png", imagefiles::RgbaPng(100, 50, Pattern));
    IDirectFBSurface* s = MakeSurface(200, 100, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 10, 20, 100, 50, h, COLORKEY_SRC, 0xFFFFFFFF));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("+++++++++++++++++++++++++++++\n"));
    EXPECT_NE(std::string::npos, out.find("DG_DrawPngCommon_basic 111>>>666>111\n"));
    Pixels p = ReadPixels(s);
    ExpectImageAt(p, 10, 20, 100, 50);
    EXPECT_EQ(200 * 100 - 100 * 50, p.Count(0, 0, 200, 100, kBack));
}

TEST_F(PngDrawTest, BandsFollowEachOther)
{
    // 150 rows: three bands (64, 64, 22), clipped by the surface's bottom.
    DGIMAGEHDR* h = Header("tall.png", imagefiles::RgbaPng(30, 150, Pattern));
    IDirectFBSurface* s = MakeSurface(40, 140, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawPng(s, 5, 0, h, nullptr));
    std::string out = testing::internal::GetCapturedStdout();
    Pixels p = ReadPixels(s);
    ExpectImageAt(p, 5, 0, 30, 140);
    EXPECT_EQ(40 * 140 - 30 * 140, p.Count(0, 0, 40, 140, kBack));
    // Three bands started, the last at row 128.
    size_t bands = 0;
    for (size_t at = 0; (at = out.find("111>>><><>dddd<><>>111", at)) != std::string::npos; ++at)
        ++bands;
    EXPECT_EQ(3u, bands);
    EXPECT_NE(std::string::npos, out.find("Ysrc_s =128\n"));
}

TEST_F(PngDrawTest, BandsStartAtTheScaledOrigin)
{
    // A 20x86 box is 30x129 on the surface: the image's own size.
    Scale::SetCoeff(2, 3, 2, 3);
    DGIMAGEHDR* h = Header("tall.png", imagefiles::RgbaPng(30, 129, Pattern));
    IDirectFBSurface* s = MakeSurface(60, 200, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 4, 2, 20, 86, h, COLORKEY_NONE, 0));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("+++++++++++++++++++++++++++++\n"));
    Pixels p = ReadPixels(s);
    ExpectImageAt(p, 6, 3, 30, 129); // no gap and no overlap between bands
    EXPECT_EQ(60 * 200 - 30 * 129, p.Count(0, 0, 60, 200, kBack));
}

TEST_F(PngDrawTest, InterlacedImageReadWithAllPasses)
{
    DGIMAGEHDR* h = Header("i.png", imagefiles::RgbaPng(40, 100, Pattern, true));
    IDirectFBSurface* s = MakeSurface(40, 100, DSPF_ARGB, "target");
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawPng(s, 0, 0, h, nullptr));
    testing::internal::GetCapturedStdout();
    ExpectImageAt(ReadPixels(s), 0, 0, 40, 100);
}

// Every colour type at every bit depth, as a test suite of PNG files has
// them: the interlaced file draws what the same image not interlaced draws,
// at its own size and scaled, and the streaming decoder delivers the same
// bytes.
TEST_F(PngDrawTest, InterlacedFilesDrawAsTheirPlainTwins)
{
    const struct {
        int colourType, channels;
        std::vector<int> depths;
    } types[] = {
        {PNG_COLOR_TYPE_GRAY, 1, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, 3, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, 1, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, 2, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, 4, {8, 16}},
    };
    const int kW = 13, kH = 11; // every Adam7 pass partly filled
    auto drawn = [&](DGIMAGEHDR* h) {
        std::string out;
        IDirectFBSurface* own = MakeSurface(kW, kH, DSPF_ARGB);
        IDirectFBSurface* scaled = MakeSurface(2 * kW + 3, 2 * kH + 3, DSPF_ARGB);
        FillPixels(own, kBack);
        FillPixels(scaled, kBack);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_DrawPng(own, 0, 0, h, nullptr));
        EXPECT_EQ(HR_OK, DG_DrawPngCommon(scaled, 1, 1, 2 * kW, 2 * kH, false, h, 0, 0, kW, kH,
                                          COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr, false));
        dec_info_sw st;
        memset(&st, 0, sizeof st);
        EXPECT_EQ(HR_OK, open_decompress_PNG_File(h->filename, &st, 0, 0, 0, 0));
        char buf[4096];
        int n;
        while ((n = read_PNG_Data(&st, buf, sizeof buf)) > 0)
            out.append(buf, n);
        close_PNG_File(&st);
        testing::internal::GetCapturedStdout();
        for (IDirectFBSurface* surface : {own, scaled})
            for (uint32_t v : ReadPixels(surface).words)
                out.append(reinterpret_cast<const char*>(&v), 4);
        return out;
    };
    for (auto& t : types)
        for (int depth : t.depths) {
            SCOPED_TRACE(testing::Message()
                         << "colour type " << t.colourType << ", depth " << depth);
            imagefiles::Png png;
            png.width = kW;
            png.height = kH;
            png.colourType = t.colourType;
            png.bitDepth = depth;
            const size_t rowBytes = ((size_t)kW * t.channels * depth + 7) / 8;
            for (size_t i = 0; i < rowBytes * kH; ++i)
                png.data.push_back((uint8_t)Noise((int)i, depth));
            if (t.colourType == PNG_COLOR_TYPE_PALETTE) {
                for (int i = 0; i < (1 << depth) * 3; ++i)
                    png.palette.push_back((uint8_t)Noise(i, 7));
                png.trns = {0x00, 0x80};
            }
            DGIMAGEHDR* plain = Header("plain.png", png);
            ASSERT_NE(nullptr, plain);
            png.interlaced = true;
            DGIMAGEHDR* interlaced = Header("interlaced.png", png);
            ASSERT_NE(nullptr, interlaced);
            const std::string expected = drawn(plain);
            ASSERT_EQ((size_t)8 + kW * kH * 4 + (kW * kH + (2 * kW + 3) * (2 * kH + 3)) * 4,
                      expected.size());
            EXPECT_TRUE(expected == drawn(interlaced));
        }
}

TEST_F(PngDrawTest, OtherColourTypesBecomeArgb)
{
    imagefiles::Png grey;
    grey.width = 3;
    grey.height = 1;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.data = {0x00, 0x80, 0xFF};
    imagefiles::Png pal;
    pal.width = 2;
    pal.height = 1;
    pal.colourType = PNG_COLOR_TYPE_PALETTE;
    pal.palette = {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0};
    pal.trns = {0x40};
    pal.data = {0x00, 0x01};
    const struct {
        const char* name;
        imagefiles::Png png;
        std::vector<uint32_t> argb;
    } cases[] = {
        {"grey", grey, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"palette with tRNS", pal, {0x40102030, 0xFFA0B0C0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = Header(std::string(c.name) + ".png", c.png);
        IDirectFBSurface* s = MakeSurface(c.png.width, 1, DSPF_ARGB);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_DrawPng(s, 0, 0, h, nullptr));
        testing::internal::GetCapturedStdout();
        Pixels p = ReadPixels(s);
        for (size_t i = 0; i < c.argb.size(); ++i)
            EXPECT_EQ(c.argb[i], p.at((int)i, 0)) << i;
    }
}

// Records the size of every surface the layer creates.
struct CreatedSurfaces {
    explicit CreatedSurfaces(IDirectFB* d)
        : hook(d, [this](auto original, IDirectFB* self, const DFBSurfaceDescription* desc,
                         IDirectFBSurface** out) {
              sizes.push_back(std::to_string(desc->width) + "x" + std::to_string(desc->height));
              DFBResult r = original(self, desc, out);
              if (r == DFB_OK && onCreate)
                  onCreate(*out);
              return r;
          })
    {
    }
    std::vector<std::string> sizes;
    std::function<void(IDirectFBSurface*)> onCreate;
    DfbHook<&IDirectFB::CreateSurface> hook;
};

// A solid image drawn into a box of another size, or with keepAspect,
// fills exactly the fitted rectangle and nothing else.
TEST_F(PngDrawTest, ScaledSolidImageFillsTheFittedBox)
{
    const uint32_t kColour = 0xFF3366CC;
    DGIMAGEHDR* h = Header("solid.png", imagefiles::RgbaPng(100, 50, [](int, int) {
                               return 0x3366CCFFu; // 0xRRGGBBAA
                           }));
    const struct {
        const char* name;
        unsigned x, y, w, h;
        bool keepAspect;
        rect_t filled; // what the image covers
    } cases[] = {
        {"larger", 10, 20, 230, 130, false, {10, 20, 230, 130}},
        {"smaller", 7, 3, 33, 11, false, {7, 3, 33, 11}},
        {"smaller width, larger height", 0, 0, 40, 140, false, {0, 0, 40, 140}},
        {"keepAspect, wide box", 0, 0, 200, 50, true, {50, 0, 100, 50}},
        {"keepAspect, tall box", 20, 10, 100, 100, true, {20, 35, 100, 50}},
        {"keepAspect, larger box", 0, 0, 300, 140, true, {10, 0, 280, 140}},
        {"keepAspect, smaller box", 5, 5, 40, 40, true, {5, 15, 40, 20}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* s = MakeSurface(320, 160, DSPF_ARGB, c.name);
        FillPixels(s, kBack);
        // Each case decodes: a box of an earlier case's size, wherever it
        // lies, would be laid from the cache.
        DG_ImageCacheClear();
        CreatedSurfaces created(dfb);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, c.x, c.y, c.w, c.h, c.keepAspect, h, 0, 0, 100, 50,
                                          COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr, false));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string::npos, out.find("+++++++++++++++++++++++++++++")); // scaled path
        EXPECT_EQ(3u, created.sizes.size()); // band and two work surfaces
        Pixels p = ReadPixels(s);
        const rect_t& f = c.filled;
        EXPECT_TRUE(p.Solid(f.x, f.y, f.w, f.h, kColour));
        EXPECT_EQ(320 * 160 - f.w * f.h, p.Count(0, 0, 320, 160, kBack));
    }
}

// Quadrants of colours meet at image column 37 and row 70 (in the second
// band); scaled, the edges lie where the scale puts them, within a pixel.
TEST_F(PngDrawTest, ScaledEdgesStayInPlace)
{
    const uint32_t colours[4] = {0xFF102030, 0xFFE0C0A0, 0xFF40F040, 0xFF0000F0};
    auto quadrant = [](int x, int y) { return (x < 37 ? 0 : 1) + (y < 70 ? 0 : 2); };
    DGIMAGEHDR* h = Header("quad.png", imagefiles::RgbaPng(100, 130, [&](int x, int y) {
                               uint32_t argb = colours[quadrant(x, y)];
                               return (argb << 8) | 0xFF;
                           }));
    const struct {
        const char* name;
        rect_t src; // source rectangle in image pixels
        rect_t box; // target box
    } cases[] = {
        {"wider, lower", {0, 0, 100, 130}, {3, 4, 150, 61}},
        {"narrower, taller", {0, 0, 100, 130}, {0, 0, 45, 300}},
        {"much smaller", {0, 0, 100, 130}, {1, 1, 13, 9}},
        {"source part", {20, 50, 60, 40}, {10, 10, 170, 90}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* s = MakeSurface(200, 320, DSPF_ARGB, c.name);
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, c.box.x, c.box.y, c.box.w, c.box.h, false, h, c.src.x,
                                          c.src.y, c.src.w, c.src.h, COLORKEY_NONE, 0, ALPHAMODE_2,
                                          255, 0, nullptr, false));
        testing::internal::GetCapturedStdout();
        Pixels p = ReadPixels(s);
        double sx = (double)c.box.w / c.src.w, sy = (double)c.box.h / c.src.h;
        double edgeX = (37 - c.src.x) * sx, edgeY = (70 - c.src.y) * sy; // in the box
        int wrong = 0;
        for (int y = 0; y < c.box.h; ++y)
            for (int x = 0; x < c.box.w; ++x) {
                double cx = x + 0.5, cy = y + 0.5; // pixel centre
                uint32_t got = p.at(c.box.x + x, c.box.y + y);
                int qx = cx < edgeX ? 0 : 1, qy = cy < edgeY ? 0 : 2;
                bool nearX = std::abs(cx - edgeX) <= 1.0, nearY = std::abs(cy - edgeY) <= 1.0;
                bool ok = got == colours[qx + qy];
                if (!ok && (nearX || nearY)) { // the neighbour across a near edge
                    for (int ax : {0, 1})
                        for (int ay : {0, 2})
                            if ((nearX || ax == qx) && (nearY || ay == qy) &&
                                got == colours[ax + ay])
                                ok = true;
                }
                if (!ok && wrong++ < 5)
                    ADD_FAILURE() << "box pixel " << x << "," << y << ": " << std::hex << got;
            }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(200 * 320 - c.box.w * c.box.h, p.Count(0, 0, 200, 320, kBack));
    }
}

// Pixels of the colour key keep the target's colour; a box the surface
// cuts keeps its scale and only its visible part is drawn.
TEST_F(PngDrawTest, ScaledPathKeysAndClips)
{
    const uint32_t kImage = 0xFFC03020, kKey = 0xFFFF00FF;
    // 10 x 10: columns 0-4 the key colour, 5-9 the image colour.
    DGIMAGEHDR* h = Header("keyed.png", imagefiles::RgbaPng(10, 10, [](int x, int) {
                               return x < 5 ? 0xFF00FFFFu : 0xC03020FFu;
                           }));
    IDirectFBSurface* s = MakeSurface(100, 60, DSPF_ARGB, "keyed");
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, 0, 0, 40, 40, false, h, 0, 0, 10, 10, COLORKEY_SRC, kKey,
                                      ALPHAMODE_2, 255, 0, nullptr, false));
    // Without a key mode the key colour is drawn like any other.
    EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, 50, 0, 20, 20, false, h, 0, 0, 10, 10, COLORKEY_NONE, kKey,
                                      ALPHAMODE_2, 255, 0, nullptr, false));
    // 40 x 40 at (80, 40): only 20 x 20 inside, the key half of it left.
    EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, 80, 40, 40, 40, false, h, 0, 0, 10, 10, COLORKEY_NONE, 0,
                                      ALPHAMODE_2, 255, 0, nullptr, false));
    testing::internal::GetCapturedStdout();
    Pixels p = ReadPixels(s);
    EXPECT_TRUE(p.Solid(0, 0, 20, 40, kBack));
    EXPECT_TRUE(p.Solid(20, 0, 20, 40, kImage));
    EXPECT_TRUE(p.Solid(50, 0, 10, 20, kKey));
    EXPECT_TRUE(p.Solid(60, 0, 10, 20, kImage));
    EXPECT_TRUE(p.Solid(80, 40, 20, 20, kKey));
    EXPECT_EQ(100 * 60 - 20 * 40 - 20 * 20 - 20 * 20, p.Count(0, 0, 100, 60, kBack));
}

TEST_F(PngDrawTest, CarryToIntByRatioDevide)
{
    const struct {
        int value;
        double ratio;
        int result;
    } cases[] = {
        {64, 3.0, 21},       {64, 2.0, 32},         {64, 0.5, 128}, {1, 2.0, 1},  {1, 3.0, 0},
        {44, 44.0 / 37, 37}, {130, 130.0 / 61, 61}, {0, 1.5, 0},    {64, 0.0, 0}, {64, -2.0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.result, CarryToIntByRatioDevide(c.value, c.ratio)) << c.value << "/" << c.ratio;
}

TEST_F(PngDrawTest, FormatConvCopiesBetweenFormats)
{
    IDirectFBSurface* argb = MakeSurface(8, 6, DSPF_ARGB, "argb");
    IDirectFBSurface* rgb16 = MakeSurface(8, 6, DSPF_RGB16, "rgb16");
    FillPixels(argb, kBack);
    FillPixels(argb, 2, 1, 3, 2, 0xFFFF0000);
    FillPixels(rgb16, 0x001F); // blue
    // The red 3 x 2 block onto (5, 4) of the other surface: cut to 3 x 2 by
    // nothing, and a rectangle reaching past both edges cut to what fits.
    EXPECT_EQ(HR_OK, DG_FormatConv(rgb16, 5, 4, 3, 2, argb, 2, 1));
    Pixels p16 = ReadPixels(rgb16);
    EXPECT_TRUE(p16.Solid(5, 4, 3, 2, 0xF800));
    EXPECT_EQ(8 * 6 - 6, p16.Count(0, 0, 8, 6, 0x001F));
    EXPECT_EQ(HR_OK, DG_FormatConv(argb, -1, -1, 4, 4, rgb16, 3, 3));
    Pixels p = ReadPixels(argb);
    EXPECT_EQ(0xFF0000FFu, p.at(0, 0)); // from (4, 4) of the 16-bit surface: blue
    EXPECT_EQ(0xFFFF0000u, p.at(1, 0)); // (5, 4): red
    EXPECT_EQ(0xFFFF0000u, p.at(2, 2)); // (6, 6) is outside: the old pixel
    EXPECT_EQ(HR_FAIL, DG_FormatConv(nullptr, 0, 0, 1, 1, argb, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_FormatConv(argb, 0, 0, 1, 1, nullptr, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_FormatConv(argb, 0, 0, 0, 1, rgb16, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_FormatConv(argb, 8, 0, 2, 2, rgb16, 0, 0));
}

TEST_F(PngDrawTest, SurfaceCreationFailures)
{
    // The direct drawer's band, then each of the scaled path's three
    // surfaces (band, two work surfaces), refused by DirectFB.
    DGIMAGEHDR* h = Header("a.png", imagefiles::RgbaPng(20, 10, Pattern));
    IDirectFBSurface* s = MakeSurface(40, 20, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    const std::string scaledFail = "XXXXXXXXXX - SW dec PNG - alloc memory fail!!!! \n";
    const struct {
        bool scaled;
        int failing; // 1-based creation that DirectFB refuses
        std::string message;
    } cases[] = {
        {false, 1, "create  surface  fail,res=" + std::to_string((int)DFB_NOVIDEOMEMORY) + "\n"},
        {true, 1, scaledFail},
        {true, 2, scaledFail},
        {true, 3, scaledFail},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.scaled ? "scaled, " : "direct, ") << c.failing);
        int made = 0;
        DfbHook<&IDirectFB::CreateSurface> hook(dfb, [&](auto original, IDirectFB* self,
                                                         const DFBSurfaceDescription* d,
                                                         IDirectFBSurface** out) {
            return ++made == c.failing ? DFB_NOVIDEOMEMORY : original(self, d, out);
        });
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_FAIL,
                  DG_DrawPngCommon(s, 0, 0, c.scaled ? 40 : 20, c.scaled ? 20 : 10, false, h, 0, 0,
                                   20, 10, COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr, false));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_EQ(40 * 20, ReadPixels(s).Count(0, 0, 40, 20, kBack));
    }
}

TEST_F(PngDrawTest, SizeLimits)
{
    IDirectFBSurface* s = MakeSurface(64, 64, DSPF_ARGB);
    DGIMAGEHDR fake;
    memset(&fake, 0, sizeof fake);
    char name[] = "/nonexistent.png";
    fake.filename = name;
    fake.ENUM_IMG_TYPE = IMG_TYPE_PNG;
    fake.width = fake.height = fake.ori_width = fake.ori_height = 5000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngEx1(s, 0, 0, 64, 64, &fake, 0, 0, 64, 64, COLORKEY_NONE, 0,
                                     ALPHAMODE_0, 255, 0, nullptr));
    EXPECT_EQ("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!\n",
              testing::internal::GetCapturedStdout());

    // Only both dimensions above 4096 are refused.
    DGIMAGEHDR* wide = Header("wide.png", imagefiles::RgbaPng(5000, 10, Pattern));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawPngEx1(s, 0, 0, 64, 10, wide, 0, 0, 5000, 10, COLORKEY_NONE, 0,
                                   ALPHAMODE_0, 255, 0, nullptr));
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngEx1(s, 0, 0, 0, 10, wide, 0, 0, 5000, 10, COLORKEY_NONE, 0,
                                     ALPHAMODE_0, 255, 0, nullptr));
    EXPECT_EQ(
        "[DrawBitmap2:1012]:DG_DrawPngCommon()- target [w, h] = [0, 10] can NOT display!!!!!\n",
        testing::internal::GetCapturedStdout());

    // The streaming decoder refuses both sides above 4096 too (a 1-bit grey
    // file of 4097 x 4097).
    imagefiles::Png big;
    big.width = big.height = 4097;
    big.colourType = 0;
    big.bitDepth = 1;
    big.data.assign((size_t)(4097 + 7) / 8 * 4097, 0x55);
    DGIMAGEHDR* bigHeader = Header("big.png", big);
    ASSERT_NE(nullptr, bigHeader);
    dec_info_sw state;
    memset(&state, 0, sizeof state);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, open_decompress_PNG_File(bigHeader->filename, &state, 0, 0, 0, 0));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find(
                  "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!\n"));
}

TEST_F(PngDrawTest, InterlacedAboveTwoMillionPixelsRefused)
{
    // 2000 x 1001 = 2,002,000 pixels.
    imagefiles::Png big = imagefiles::RgbaPng(
        2000, 1001, [](int, int) { return 0x10203040u; }, true);
    DGIMAGEHDR* h = Header("big.png", big);
    IDirectFBSurface* s = MakeSurface(2000, 1001, DSPF_ARGB);
    const std::string refusal =
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 2M pixels !!\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngCommon(s, 0, 0, 1000, 500, false, h, 0, 0, 2000, 1001,
                                        COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(refusal));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPng(s, 0, 0, h, nullptr)); // the direct drawer too
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(refusal));
    dec_info_sw state;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, open_decompress_PNG_File(h->filename, &state, 0, 0, 0, 0));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(refusal));
}

TEST_F(PngDrawTest, StopFlag)
{
    DGIMAGEHDR* h = Header("tall.png", imagefiles::RgbaPng(30, 200, Pattern));
    IDirectFBSurface* s = MakeSurface(100, 100, DSPF_ARGB);
    bool stop = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngCommon(s, 0, 0, 60, 60, false, h, 0, 0, 30, 200, COLORKEY_NONE, 0,
                                        ALPHAMODE_0, 255, 0, &stop, false));
    testing::internal::GetCapturedStdout();

    // Raised during the first band: the call ends after it, successfully.
    stop = false;
    CreatedSurfaces created(dfb);
    int locks = 0;
    std::unique_ptr<DfbHook<&IDirectFBSurface::Lock>> bandLock;
    IDirectFBSurface* bandSurface = nullptr;
    created.onCreate = [&](IDirectFBSurface* band) {
        if (bandLock)
            return;
        bandSurface = band;
        band->AddRef(band); // outlives the layer's Release until unhooked
        bandLock.reset(new DfbHook<&IDirectFBSurface::Lock>(
            band, [&](auto original, IDirectFBSurface* self, DFBSurfaceLockFlags f, void** p,
                      int* pitch) {
                ++locks;
                stop = true;
                return original(self, f, p, pitch);
            }));
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, 0, 0, 60, 60, false, h, 0, 0, 30, 200, COLORKEY_NONE, 0,
                                      ALPHAMODE_0, 255, 0, &stop, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, locks);
    created.onCreate = nullptr;
    bandLock.reset();
    if (bandSurface)
        bandSurface->Release(bandSurface);

    // The stopped draw kept nothing: the next one draws the whole box, as
    // a draw from the file does.
    stop = false;
    auto drawWhole = [&] {
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_DrawPngCommon(s, 0, 0, 60, 60, false, h, 0, 0, 30, 200, COLORKEY_NONE,
                                          0, ALPHAMODE_0, 255, 0, &stop, false));
        testing::internal::GetCapturedStdout();
        return ReadPixels(s).words;
    };
    const std::vector<uint32_t> next = drawWhole();
    DG_ImageCacheClear();
    EXPECT_EQ(drawWhole(), next);
}

TEST_F(PngDrawTest, TruncatedFileFailsCleanly)
{
    std::string path = dir + "/cut.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(64, 64, Noise)));
    DGIMAGEHDR* h = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, DG_GetPngHeader(const_cast<char*>(path.c_str()), &h));
    testing::internal::GetCapturedStdout();
    headers.push_back(h);
    std::string bytes = testing_support::ReadFile(path);
    testing_support::WriteFile(path, bytes.substr(0, bytes.size() / 2));
    IDirectFBSurface* s = MakeSurface(64, 64, DSPF_ARGB);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapEx(s, 0, 0, 64, 64, h, COLORKEY_NONE, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawPngCommon(s, 0, 0, 32, 32, false, h, 0, 0, 64, 64, COLORKEY_NONE, 0,
                                        ALPHAMODE_0, 255, 0, nullptr, false));
    testing::internal::GetCapturedStdout();
}

TEST_F(PngDrawTest, RectangleChecks)
{
    DGIMAGEHDR* h = Header("a.png", imagefiles::RgbaPng(10, 10, Pattern));
    IDirectFBSurface* s = MakeSurface(20, 20, DSPF_ARGB);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngCommon_basic(s, 0, 0, 10, 10, h, 10, 0, 5, 5, COLORKEY_NONE, 0,
                                              ALPHAMODE_0, 255, 0));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "DG_DrawPngCommon_basic: Invalid source rectangle!\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngEx1(s, 0, 0, 10, 10, h, 10, 0, 5, 5, COLORKEY_NONE, 0, ALPHAMODE_0,
                                     255, 0, nullptr));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "DG_DrawPngCommon: Invalid source rectangle!\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngEx1(s, 30, 0, 10, 10, h, 0, 0, 10, 10, COLORKEY_NONE, 0,
                                     ALPHAMODE_0, 255, 0, nullptr));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "DG_DrawPngCommon_basic: Invalid dest rectangle!\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawPngEx1(s, 30, 0, 5, 5, h, 0, 0, 10, 10, COLORKEY_NONE, 0, ALPHAMODE_0,
                                     255, 0, nullptr));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "DG_DrawPngCommon: Invalid dest rectangle!\n"));
    // Null headers and surfaces.
    EXPECT_EQ(HR_FAIL, DG_DrawPng(s, 0, 0, nullptr, nullptr));
    EXPECT_EQ(HR_FAIL, DG_DrawPngEx(s, 0, 0, 1, 1, nullptr, COLORKEY_NONE, 0, nullptr));
    EXPECT_EQ(HR_FAIL, DG_DrawAlphaPng(s, 0, 0, 1, 1, nullptr, ALPHAMODE_0, 0, 0, nullptr));
    EXPECT_EQ(HR_FAIL, DG_DrawPngScale(s, 0, 0, 0, 0, nullptr, COLORKEY_NONE, 0, 1, 1, nullptr));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapEx1(s, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, COLORKEY_NONE, 0,
                                        ALPHAMODE_0, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapEx(s, 0, 0, 1, 1, nullptr, COLORKEY_NONE, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawAlphaBitmap(s, 0, 0, 1, 1, nullptr, ALPHAMODE_0, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapScale(s, 0, 0, 0, 0, nullptr, COLORKEY_NONE, 0, 1, 1));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapCommon(s, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, COLORKEY_NONE, 0,
                                           ALPHAMODE_0, 0, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawPngCommon(nullptr, 0, 0, 10, 10, false, h, 0, 0, 10, 10,
                                        COLORKEY_NONE, 0, ALPHAMODE_0, 0, 0, nullptr, false));
}

TEST_F(PngDrawTest, FileEntryPoints)
{
    std::string path = dir + "/f.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(200, 30, Pattern)));
    char* p = const_cast<char*>(path.c_str());
    IDirectFBSurface* s = MakeSurface(220, 40, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawPngFile(s, 10, 5, p, nullptr));
    testing::internal::GetCapturedStdout();
    ExpectImageAt(ReadPixels(s), 10, 5, 200, 30);

    int w = 0, h = 0;
    bool swap = true;
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK,
              DG_DrawPngFileEx1_resol(s, p, 0, 0, 200, 30, false, 0, 0, 100, 100, COLORKEY_NONE, 0,
                                      ALPHAMODE_2, 255, 0, &w, &h, nullptr));
    EXPECT_EQ(HR_OK, DG_DrawPngFileEx1_resol_swap(s, p, 0, 0, 200, 30, false, 50, 0, 100, 100,
                                                  COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr,
                                                  nullptr, nullptr, &swap));
    EXPECT_EQ(HR_OK, DG_DrawPngFileEx1(s, p, 0, 0, 200, 30, false, 0, 0, 100, 100, COLORKEY_NONE, 0,
                                       ALPHAMODE_2, 255, 0, nullptr));
    EXPECT_EQ(HR_FAIL,
              DG_DrawPngFileEx1(s, const_cast<char*>("/none.png"), 0, 0, 10, 10, false, 0, 0, 100,
                                100, COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(200, w);
    EXPECT_EQ(30, h);
    ExpectImageAt(ReadPixels(s), 0, 0, 200, 30);
}

TEST_F(PngDrawTest, BitmapsThroughTheImageProvider)
{
    std::string path = dir + "/b.bmp";
    // 24-bit, 5 x 3: pixel (x, y) blue x*40, green y*80, red 0x11.
    testing_support::WriteFile(path, imagefiles::Bmp(5, 3, 24, false, [](int x, int y) {
                                   return (uint32_t)(x * 40) | ((uint32_t)(y * 80) << 8) |
                                          (0x11u << 16);
                               }));
    DGIMAGEHDR* h = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, DG_GetBmpHeader(path.c_str(), &h));
    IDirectFBSurface* s = MakeSurface(10, 6, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    EXPECT_EQ(HR_OK, DG_DrawBitmap(s, 3, 2, h));
    testing::internal::GetCapturedStdout();
    Pixels p = ReadPixels(s);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(0xFF110000u | (uint32_t)(y * 80) << 8 | (uint32_t)(x * 40),
                      p.at(3 + x, 2 + y) & 0xFFFFFFFFu)
                << x << "," << y;
    EXPECT_EQ(10 * 6 - 15, p.Count(0, 0, 10, 6, kBack));

    // The bitmap entry points of the PNG drawer draw nothing for a bitmap.
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawBitmapFile(s, 0, 0, const_cast<char*>(path.c_str())));
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 0, 0, 5, 3, h, COLORKEY_NONE, 0));
    EXPECT_EQ(HR_OK, DG_DrawAlphaBitmap(s, 0, 0, 5, 3, h, ALPHAMODE_0, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapFile(s, 0, 0, const_cast<char*>("/none.bmp")));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("exit DG_DrawBitmapFile,failed!\n"));
    EXPECT_EQ(10 * 6, ReadPixels(s).Count(0, 0, 10, 6, kBack));

    // Refusals.
    h->ori_width = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, 0, 0, h));
    EXPECT_EQ("DG_DrawBitmap: Invalid source rectangle!\n", testing::internal::GetCapturedStdout());
    h->ori_width = 5;
    free(h->filename);
    h->filename = strdup((dir + "/none.bmp").c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, 0, 0, h));
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("CreateImageProvider failed!res"));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, 0, 0, nullptr));
    DG_FreeBmpHeader(h);
}

// DG_DrawBitmap hands a PNG to DirectFB's own PNG provider too (the edit
// box's resource images go this way): opaque pixels come out as they are.
TEST_F(PngDrawTest, PngThroughTheImageProvider)
{
    auto opaque = [](int x, int y) { return Pattern(x, y) | 0xFFu; };
    DGIMAGEHDR* h = Header("p.png", imagefiles::RgbaPng(6, 4, opaque));
    ASSERT_NE(nullptr, h);
    IDirectFBSurface* s = MakeSurface(10, 8, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    testing::internal::CaptureStdout();
    HRESULT r = DG_DrawBitmap(s, 2, 3, h);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(HR_OK, r) << out;
    EXPECT_EQ("", out);
    Pixels p = ReadPixels(s);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Argb(opaque(x, y)), p.at(2 + x, 3 + y)) << x << "," << y;
    EXPECT_EQ(10 * 8 - 24, p.Count(0, 0, 10, 8, kBack));
}

// Makes the file unreadable to this process while it stays the same file
// to stat (no byte or time of it changes): a cache keyed by the file's
// stamp still serves it, while reading it again fails.
void SpoilKeepingStamp(const std::string& path)
{
    dfbtest::BlockFileReads(path);
}

// A new modification time, same bytes.
void Touch(const std::string& path)
{
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 10;
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// A redraw of an unchanged file blits what the first draw decoded, through
// each of the three drawers; a file with a new time is read again.
TEST_F(PngDrawTest, RedrawOfAnUnchangedFileUsesTheDecodedImage)
{
    auto opaque = [](int x, int y) { return Pattern(x, y) | 0xFFu; };
    enum Drawer { Direct, Provider, Scaled };
    for (Drawer drawer : {Direct, Provider, Scaled}) {
        SCOPED_TRACE(drawer);
        const std::string name = "r" + std::to_string((int)drawer) + ".png";
        DGIMAGEHDR* h = Header(name, imagefiles::RgbaPng(70, 90, opaque));
        ASSERT_NE(nullptr, h);
        IDirectFBSurface* s = MakeSurface(80, 100, DSPF_ARGB, "target");
        auto draw = [&] {
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            HRESULT r = HR_FAIL;
            if (drawer == Direct)
                r = DG_DrawBitmapEx(s, 3, 4, 70, 90, h, COLORKEY_NONE, 0);
            else if (drawer == Provider)
                r = DG_DrawBitmap(s, 3, 4, h);
            else
                r = DG_DrawPngCommon(s, 0, 0, 35, 45, false, h, 0, 0, 70, 90, COLORKEY_NONE, 0,
                                     ALPHAMODE_0, 255, 0, nullptr, false);
            testing::internal::GetCapturedStdout();
            return r;
        };
        // The image at (3, 4); or halved into the box at (0, 0), each box
        // pixel one of the four image pixels it covers. Returns the pixels.
        auto expectImage = [&] {
            const Pixels p = ReadPixels(s);
            const bool halved = drawer == Scaled;
            const int x0 = halved ? 0 : 3, y0 = halved ? 0 : 4;
            const int w = halved ? 35 : 70, h = halved ? 45 : 90, step = halved ? 2 : 1;
            int bad = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t got = p.at(x0 + x, y0 + y);
                    bool covered = false;
                    for (int dy = 0; dy < step; ++dy)
                        for (int dx = 0; dx < step; ++dx)
                            covered |= got == Argb(opaque(step * x + dx, step * y + dy));
                    if (!covered && bad++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got;
                }
            EXPECT_EQ(0, bad);
            EXPECT_EQ(80 * 100 - w * h, p.Count(0, 0, 80, 100, kBack));
            return p.words;
        };
        ASSERT_EQ(HR_OK, draw());
        const std::vector<uint32_t> first = expectImage();
        SpoilKeepingStamp(h->filename);
        ASSERT_EQ(HR_OK, draw());
        EXPECT_EQ(first, expectImage());
        Touch(h->filename);
        EXPECT_EQ(HR_FAIL, draw());
    }
}

// A scaled redraw of an unchanged file lays the stretched pixels of the
// earlier draw over the target, without decoding: here the decoded image is
// too large to be kept, the stretched box is not. Another box, source
// rectangle or colour key is stretched anew.
TEST_F(PngDrawTest, ScaledRedrawOfAnUnchangedFileUsesTheStretchedImage)
{
    DGIMAGEHDR* h = Header("scaled.png", imagefiles::RgbaPng(70, 90, Noise));
    IDirectFBSurface* s = MakeSurface(80, 100, DSPF_ARGB, "target");
    DG_ImageCacheClear();
    LimitCache(35 * 45 * 4 + kBookkeeping);
    struct Draw {
        unsigned w, h, sx, sy, sw, sh;
        _COLORKEYMODE keyMode;
    };
    auto draw = [&](const Draw& d) {
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        HRESULT r = DG_DrawPngCommon(s, 3, 4, d.w, d.h, false, h, d.sx, d.sy, d.sw, d.sh, d.keyMode,
                                     0x123456, ALPHAMODE_0, 255, 0, nullptr, false);
        testing::internal::GetCapturedStdout();
        return r;
    };
    const Draw kept = {35, 45, 0, 0, 70, 90, COLORKEY_NONE};
    ASSERT_EQ(HR_OK, draw(kept));
    const Pixels first = ReadPixels(s);
    EXPECT_EQ(80 * 100 - 35 * 45, first.Count(0, 0, 80, 100, kBack));
    ExpectCacheHolds(35 * 45 * 4);
    SpoilKeepingStamp(h->filename);
    ASSERT_EQ(HR_OK, draw(kept));
    const Pixels again = ReadPixels(s);
    EXPECT_EQ(first.words, again.words);
    const struct {
        const char* name;
        Draw draw;
    } others[] = {
        {"another box", {36, 45, 0, 0, 70, 90, COLORKEY_NONE}},
        {"another source rectangle", {35, 45, 1, 0, 69, 90, COLORKEY_NONE}},
        {"a colour key", {35, 45, 0, 0, 70, 90, COLORKEY_SRC}},
    };
    for (auto& o : others) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(HR_FAIL, draw(o.draw)); // the spoilt file is read
    }
    ASSERT_EQ(HR_OK, draw(kept));
    Touch(h->filename);
    EXPECT_EQ(HR_FAIL, draw(kept));
}

// The header of an unchanged file read before comes from that reading, the
// interlace flag included; a file with a new time is read again.
TEST_F(PngDrawTest, HeaderOfAnUnchangedFileIsReadOnce)
{
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        const std::string path = dir + "/h" + std::to_string((int)interlaced) + ".png";
        ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(33, 17, Pattern, interlaced)));
        dfbtest::LetFileTimesSettle();
        auto read = [&](DGIMAGEHDR* got, bool* flag) {
            DGIMAGEHDR* h = nullptr;
            testing::internal::CaptureStdout();
            HRESULT r = DG_GetPngHeader_int(path.c_str(), &h, flag);
            std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(std::string::npos, out.find("open " + path + " OK!!!\n"));
            if (h) {
                *got = *h;
                got->filename = nullptr;
                EXPECT_EQ(path, h->filename);
                DG_FreePngHeader(h);
            }
            return r;
        };
        DGIMAGEHDR first{}, again{};
        bool flag1 = !interlaced, flag2 = !interlaced;
        ASSERT_EQ(HR_OK, read(&first, &flag1));
        EXPECT_EQ(interlaced, flag1);
        SpoilKeepingStamp(path);
        ASSERT_EQ(HR_OK, read(&again, &flag2));
        EXPECT_EQ(interlaced, flag2);
        EXPECT_EQ(0, memcmp(&first, &again, sizeof first));
        EXPECT_EQ(33, again.width);
        EXPECT_EQ(17, again.ori_height);
        Touch(path);
        EXPECT_EQ(HR_FAIL, read(&again, nullptr));
    }
}

TEST_F(PngDrawTest, DecodedImagesStayWithinTheByteLimit)
{
    DGIMAGEHDR* a = Header("a.png", imagefiles::RgbaPng(40, 30, Pattern));
    DGIMAGEHDR* b = Header("b.png", imagefiles::RgbaPng(40, 30, Noise));
    DGIMAGEHDR* c = Header("c.png", imagefiles::RgbaPng(40, 30, Pattern));
    IDirectFBSurface* s = MakeSurface(40, 30, DSPF_ARGB, "target");
    DG_ImageCacheClear();
    LimitCache(40 * 30 * 4 + kBookkeeping); // one image
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 0, 0, 40, 30, a, COLORKEY_NONE, 0));
    ExpectCacheHolds(40 * 30 * 4);
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 0, 0, 40, 30, b, COLORKEY_NONE, 0));
    ExpectCacheHolds(40 * 30 * 4);
    // a made room for b: a is read from its file again.
    SpoilKeepingStamp(a->filename);
    SpoilKeepingStamp(b->filename);
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 0, 0, 40, 30, b, COLORKEY_NONE, 0));
    EXPECT_EQ(HR_FAIL, DG_DrawBitmapEx(s, 0, 0, 40, 30, a, COLORKEY_NONE, 0));
    // An image larger than the limit is drawn and not kept.
    LimitCache(100);
    EXPECT_EQ(0u, DG_ImageCacheBytes());
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 0, 0, 40, 30, c, COLORKEY_NONE, 0));
    EXPECT_EQ(0u, DG_ImageCacheBytes());
    testing::internal::GetCapturedStdout();
    ExpectImageAt(ReadPixels(s), 0, 0, 40, 30);
}

// An unloaded image is kept until another is unloaded (the edit box loads,
// draws and unloads its background at every draw); clearing drops all.
TEST_F(PngDrawTest, UnloadedImagesGoWhenAnotherIsUnloaded)
{
    DGIMAGEHDR* a = Header("a.png", imagefiles::RgbaPng(20, 10, Pattern));
    DGIMAGEHDR* b = Header("b.png", imagefiles::RgbaPng(20, 10, Noise));
    IDirectFBSurface* s = MakeSurface(20, 10, DSPF_ARGB, "target");
    auto draw = [&](DGIMAGEHDR* h) {
        testing::internal::CaptureStdout();
        HRESULT r = DG_DrawBitmapEx(s, 0, 0, 20, 10, h, COLORKEY_NONE, 0);
        testing::internal::GetCapturedStdout();
        return r;
    };
    ASSERT_EQ(HR_OK, draw(a));
    ASSERT_EQ(HR_OK, draw(b));
    SpoilKeepingStamp(a->filename);
    DG_ImageCacheRelease(a->filename);
    EXPECT_EQ(HR_OK, draw(a)); // still kept, and taken back into use
    DG_ImageCacheRelease(a->filename);
    DG_ImageCacheRelease(b->filename);
    EXPECT_EQ(HR_FAIL, draw(a));
    SpoilKeepingStamp(b->filename);
    EXPECT_EQ(HR_OK, draw(b));
    DG_ImageCacheClear();
    EXPECT_EQ(0u, DG_ImageCacheBytes());
    EXPECT_EQ(HR_FAIL, draw(b));
}

// While surfaces are kept, a redraw of an unchanged file blits from the
// surface made over its pixels at an earlier draw, making none; a file
// written anew shows its new pixels, and with keeping off every draw makes
// its own surface again.
TEST_F(PngDrawTest, KeptSurfacesServeRedrawsUntilTheFileChanges)
{
    enum Drawer { Direct, Provider };
    for (Drawer drawer : {Direct, Provider}) {
        SCOPED_TRACE(drawer);
        auto opaque = [](int x, int y) { return Pattern(x, y) | 0xFFu; };
        auto noise = [](int x, int y) { return Noise(x, y) | 0xFFu; };
        const std::string name = "k" + std::to_string((int)drawer) + ".png";
        DGIMAGEHDR* h = Header(name, imagefiles::RgbaPng(30, 20, opaque));
        ASSERT_NE(nullptr, h);
        IDirectFBSurface* s = MakeSurface(40, 30, DSPF_ARGB, "target");
        DG_ImageCacheClear();
        KeepSurfaces();
        // The surfaces the draw made, and what it drew.
        auto draw = [&](size_t* made) {
            CreatedSurfaces created(dfb);
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            EXPECT_EQ(HR_OK, drawer == Direct
                                 ? DG_DrawBitmapEx(s, 2, 3, 30, 20, h, COLORKEY_NONE, 0)
                                 : DG_DrawBitmap(s, 2, 3, h));
            testing::internal::GetCapturedStdout();
            *made = created.sizes.size();
            return ReadPixels(s).words;
        };
        size_t made = 0;
        const std::vector<uint32_t> first = draw(&made);
        draw(&made);
        const int files = testing_support::OpenFiles();
        EXPECT_EQ(first, draw(&made));
        EXPECT_EQ(0u, made);
        EXPECT_EQ(files, testing_support::OpenFiles()) << "a redraw left its file open";
        {
            const Pixels p = ReadPixels(s);
            EXPECT_EQ(Argb(opaque(29, 19)), p.at(31, 22));
            EXPECT_EQ(40 * 30 - 30 * 20, p.Count(0, 0, 40, 30, kBack));
        }

        ASSERT_TRUE(imagefiles::WritePng(h->filename, imagefiles::RgbaPng(30, 20, noise)));
        Touch(h->filename);
        const std::vector<uint32_t> rewritten = draw(&made);
        EXPECT_EQ(rewritten, draw(&made));
        EXPECT_EQ(Argb(noise(29, 19)), ReadPixels(s).at(31, 22));
        DG_ImageCacheClear();
        EXPECT_EQ(rewritten, draw(&made)); // as a draw from the file

        DG_ImageCacheKeepSurfaces(false);
        draw(&made);
        EXPECT_EQ(rewritten, draw(&made));
        EXPECT_EQ(1u, made);
    }
}

class PngStreamTest : public PngDrawTest
{
};

TEST_F(PngStreamTest, DeliversSizeThenPixels)
{
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        DGIMAGEHDR* h = Header("s.png", imagefiles::RgbaPng(5, 3, Pattern, interlaced));
        dec_info_sw st;
        testing::internal::CaptureStdout();
        ASSERT_EQ(HR_OK, open_decompress_PNG_File(h->filename, &st, 0, 0, 0, 0));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(
            std::string::npos,
            out.find(
                interlaced
                    ? "########### - SW dec PNG  - =======================> Interlaced !! \n"
                    : "########### - SW dec PNG  - =======================> NOT Interlaced !! \n"));
        EXPECT_EQ(60, st.geometrySize);
        EXPECT_EQ(1, st.geometry->row);
        EXPECT_EQ(4, st.geometry->bytes_per_pixel);

        char buf[64];
        EXPECT_EQ(-1, read_PNG_Data(&st, buf, 4)); // too small for the size words
        ASSERT_EQ(16, read_PNG_Data(&st, buf, 16));
        int32_t size[2];
        memcpy(size, buf, 8);
        EXPECT_EQ(5, size[0]);
        EXPECT_EQ(3, size[1]);
        std::string pixels(buf + 8, 8);
        // Whole pixels only: 7 bytes of room take one pixel.
        EXPECT_EQ(4, read_PNG_Data(&st, buf, 7));
        pixels.append(buf, 4);
        int n;
        while ((n = read_PNG_Data(&st, buf, 10)) > 0) {
            EXPECT_EQ(0, n % 4);
            pixels.append(buf, n);
        }
        EXPECT_EQ(-1, n);
        EXPECT_EQ(-1, read_PNG_Data(&st, buf, 64));
        ASSERT_EQ(5u * 3 * 4, pixels.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                uint32_t v = Pattern(x, y);
                const unsigned char* px = (const unsigned char*)pixels.data() + (y * 5 + x) * 4;
                EXPECT_EQ(v, (uint32_t)px[0] << 24 | px[1] << 16 | px[2] << 8 | px[3])
                    << x << "," << y;
            }
        EXPECT_EQ(HR_OK, close_PNG_File(&st));
    }
}

TEST_F(PngStreamTest, CloseEarlyAndRefusals)
{
    DGIMAGEHDR* h = Header("s.png", imagefiles::RgbaPng(50, 40, Pattern));
    dec_info_sw st;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, open_decompress_PNG_File(h->filename, &st, 0, 0, 0, 0));
    char buf[100];
    EXPECT_EQ(100, read_PNG_Data(&st, buf, 100));
    EXPECT_EQ(HR_OK, close_PNG_File(&st)); // rows left unread
    EXPECT_EQ(HR_FAIL, open_decompress_PNG_File(nullptr, &st, 0, 0, 0, 0));
    EXPECT_EQ(HR_FAIL, open_decompress_PNG_File(const_cast<char*>("/none.png"), &st, 0, 0, 0, 0));

    // A file cut in its image data: reading stops with -1. Noise keeps the
    // image data long, so the cut falls after the first rows.
    std::string path = dir + "/cut.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(64, 64, Noise)));
    std::string bytes = testing_support::ReadFile(path);
    testing_support::WriteFile(path, bytes.substr(0, bytes.size() / 2));
    ASSERT_EQ(HR_OK, open_decompress_PNG_File(const_cast<char*>(path.c_str()), &st, 0, 0, 0, 0));
    static char big[64 * 64 * 4 + 8];
    int n, total = 0;
    while ((n = read_PNG_Data(&st, big, sizeof big)) > 0)
        total += n;
    EXPECT_EQ(-1, n);
    EXPECT_LT(total, 64 * 64 * 4 + 8);
    EXPECT_EQ(HR_OK, close_PNG_File(&st));
    std::string out = testing::internal::GetCapturedStdout();
    (void)out;
}

} // namespace
