// Colour components and image bytes on both sides of 0x80, through every path
// that carries them. Plain char is signed on x86 and unsigned on ARM: a byte
// that passes through one goes wrong on one of the two, and this suite runs
// on both (build/, and build-cross/armel under qemu-arm).
#include <gtest/gtest.h>
#include <string.h>

#include "DfbFixture.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "TestFiles.h"

using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

// Either side of the sign bit, and its edges.
const uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
const int kCount = sizeof kBytes / sizeof kBytes[0];
const uint32_t kBack = 0xFF203040;

// 0xAARRGGBB with channel `channel` (0 = blue .. 3 = alpha) set to v and the
// others to bytes of the other sign.
uint32_t WithChannel(int channel, uint8_t v)
{
    uint32_t others = 0x7F80817Eu;
    return (others & ~(0xFFu << (8 * channel))) | ((uint32_t)v << (8 * channel));
}

TEST(ByteValuesTest, ColourComponentsOfEveryFormat)
{
    const struct {
        int format;
        uint32_t c;
        unsigned a, r, g, b;
    } cases[] = {
        {PIXELFORMAT_ARGB8888, 0x80FF7F01, 0x80, 0xFF, 0x7F, 0x01},
        {PIXELFORMAT_ARGB8888, 0x7F0180FF, 0x7F, 0x01, 0x80, 0xFF},
        {PIXELFORMAT_ARGB8888, 0xFFFFFFFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {PIXELFORMAT_RGB565, 0x8410, 255, 0x80, 0x80, 0x80},
        {PIXELFORMAT_RGB565, 0x7BEF, 255, 0x78, 0x7C, 0x78},
        {PIXELFORMAT_ARGB1555, 0x8000, 1, 0, 0, 0}, // alpha: the top bit
        {PIXELFORMAT_ARGB1555, 0xC210, 1, 0x80, 0x80, 0x80},
        {PIXELFORMAT_ARGB1555, 0x7FFF, 0, 0xF8, 0xF8, 0xF8},
        {PIXELFORMAT_ARGB4444, 0x8888, 8, 0x80, 0x80, 0x80},
        {PIXELFORMAT_ARGB4444, 0x7777, 7, 0x70, 0x70, 0x70},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << std::hex << c.c);
        unsigned char a = 0x55, r = 0x55, g = 0x55, b = 0x55;
        getColorComponents((_PIXELFORMAT)c.format, (int)c.c, &a, &r, &g, &b);
        EXPECT_EQ(c.a, a);
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, g);
        EXPECT_EQ(c.b, b);
    }
}

class ByteValuesDfbTest : public DfbTest
{
};

TEST_F(ByteValuesDfbTest, FillKeepsEveryByteOfTheColour)
{
    IDirectFBSurface* s = MakeSurface(4, 4, DSPF_ARGB, "target");
    for (int channel = 0; channel < 4; ++channel) {
        for (uint8_t v : kBytes) {
            uint32_t colour = WithChannel(channel, v);
            SCOPED_TRACE(testing::Message() << std::hex << colour);
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            EXPECT_EQ(HR_OK, DG_DrawRectangle(s, 1, 1, 2, 2, (int)colour, nullptr));
            testing::internal::GetCapturedStdout();
            Pixels p = ReadPixels(s);
            EXPECT_TRUE(p.Solid(1, 1, 2, 2, colour)) << std::hex << p.at(1, 1);
            EXPECT_EQ(12, p.Count(0, 0, 4, 4, kBack));
        }
    }
}

// A source row of the key and of colours one bit away from it (the sign
// bit or the lowest bit of one component): only the key is left out.
TEST_F(ByteValuesDfbTest, ColourKeyMatchesItsOwnBytesOnly)
{
    const uint32_t keys[] = {0xFF80FF7F, 0xFF7F0180, 0xFFFF8001, 0xFF818181};
    const uint32_t flips[] = {0x800000, 0x008000, 0x000080, 0x010000, 0x000100, 0x000001};
    const int n = 1 + sizeof flips / sizeof flips[0];
    IDirectFBSurface* src = MakeSurface(n, 1, DSPF_ARGB, "source");
    IDirectFBSurface* dst = MakeSurface(n, 1, DSPF_ARGB, "dest");
    for (uint32_t key : keys) {
        SCOPED_TRACE(testing::Message() << std::hex << key);
        FillPixels(src, 0, 0, 1, 1, key);
        for (int i = 1; i < n; ++i)
            FillPixels(src, i, 0, 1, 1, key ^ flips[i - 1]);
        FillPixels(dst, kBack);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_AlphaBlt(dst, 0, 0, n, 1, src, 0, 0, 0, ALPHAMODE_2, 255, 0, 0, 0,
                                     COLORKEY_SRC, key & 0xFFFFFF, nullptr, START_CONER_TOP_LEFT));
        testing::internal::GetCapturedStdout();
        Pixels p = ReadPixels(dst);
        EXPECT_EQ(kBack, p.at(0, 0));
        for (int i = 1; i < n; ++i)
            EXPECT_EQ(key ^ flips[i - 1], p.at(i, 0)) << "flip " << std::hex << flips[i - 1];
    }
}

class ByteValuesImageTest : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        dir = testing_support::MakeTempDir("bytes");
    }
    std::string dir;
};

// Row `channel` of the image has that channel run through kBytes.
TEST_F(ByteValuesImageTest, PngBytesBecomeArgbWords)
{
    std::string path = dir + "/bytes.png";
    auto argb = [](int x, int y) { return WithChannel(y, kBytes[x]); };
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(kCount, 4, [&](int x, int y) {
                                         uint32_t c = argb(x, y);
                                         return (c << 8) | (c >> 24); // 0xRRGGBBAA
                                     })));
    DGIMAGEHDR* h = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, DG_GetPngHeader(const_cast<char*>(path.c_str()), &h));
    IDirectFBSurface* s = MakeSurface(kCount + 2, 6, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(s, 1, 1, kCount, 4, h, COLORKEY_NONE, 0));
    testing::internal::GetCapturedStdout();
    DG_FreePngHeader(h);
    Pixels p = ReadPixels(s);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kCount; ++x)
            EXPECT_EQ(argb(x, y), p.at(1 + x, 1 + y)) << x << "," << y;
}

// 24-bit bitmap through DirectFB's image provider: row `channel` (blue,
// green, red) runs through kBytes; alpha is opaque.
TEST_F(ByteValuesImageTest, BitmapBytesThroughTheImageProvider)
{
    std::string path = dir + "/bytes.bmp";
    testing_support::WriteFile(path, imagefiles::Bmp(kCount, 3, 24, false, [](int x, int y) {
                                   return (uint32_t)kBytes[x] << (8 * y);
                               }));
    DGIMAGEHDR* h = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, DG_GetBmpHeader(path.c_str(), &h));
    IDirectFBSurface* s = MakeSurface(kCount, 3, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    EXPECT_EQ(HR_OK, DG_DrawBitmap(s, 0, 0, h));
    testing::internal::GetCapturedStdout();
    DG_FreeBmpHeader(h);
    Pixels p = ReadPixels(s);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < kCount; ++x)
            EXPECT_EQ(0xFF000000u | (uint32_t)kBytes[x] << (8 * y), p.at(x, y)) << x << "," << y;
}

// Header fields whose bytes have the sign bit set, read byte by byte.
TEST_F(ByteValuesImageTest, HeaderFieldsWithHighBytes)
{
    std::string tagged = imagefiles::Bmp(0x81, 2, 24);
    tagged[0] = 'X', tagged[1] = 'Y';
    tagged[6] = (char)0x80, tagged[7] = (char)0xFF; // original width 0xFF80
    tagged[8] = 'M', tagged[9] = 'V';
    std::string negative = imagefiles::Bmp(1, 1, 32);
    negative[21] = (char)0xFF; // width -1
    const struct {
        const char* name;
        std::string bytes;
        HRESULT result;
        int width, height, pitch, oriWidth, section0;
    } cases[] = {
        {"width 0x80", imagefiles::Bmp(0x80, 0xFF, 32), HR_OK, 0x80, 0xFF, 0x200, 0x80, 0},
        {"width 0x1FF", imagefiles::Bmp(0x1FF, 1, 8), HR_OK, 0x1FF, 1, 0x200, 0x1FF, 0},
        {"height -0x80", imagefiles::Bmp(2, -0x80, 32), HR_OK, 2, -0x80, 8, 2, 0},
        {"core header 0x80FF wide", imagefiles::Bmp(0x80FF, 1, 8, true), HR_OK, 0x80FF, 1, 0x8100,
         0x80FF, 0},
        {"tagged", tagged, HR_OK, 0x81, 2, 0x184, 0xFF80, 0},
        {"width -1", negative, HR_FAIL, 0, 0, 0, 0, 0},
        {"MV 0xFF80 wide, sections 0x80 and 0xFF",
         imagefiles::Mvt(5, 0xFF80, 0x81, 0x80FF, 0xFF, 0x80, 0xFF, 0), HR_OK, 0xFF80, 0x81,
         0xFF80 * 4, 0x80FF, 32 + 0x80},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/header.bin";
        testing_support::WriteFile(path, c.bytes);
        DGIMAGEHDR* h = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.result, DG_GetBmpHeader(path.c_str(), &h));
        testing::internal::GetCapturedStdout();
        if (c.result != HR_OK) {
            EXPECT_EQ(nullptr, h);
            continue;
        }
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(c.width, h->width);
        EXPECT_EQ(c.height, h->height);
        EXPECT_EQ(c.pitch, h->pitch);
        EXPECT_EQ(c.oriWidth, h->ori_width);
        EXPECT_EQ(c.section0, h->section_offset[0]);
        DG_FreeBmpHeader(h);
    }
}

} // namespace
