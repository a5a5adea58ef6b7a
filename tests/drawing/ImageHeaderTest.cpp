// Image headers of bitmaps, "MV" images, tagged bitmaps and PNG files,
// checked field by field against fixtures the tests write.
#include <gtest/gtest.h>
#include <png.h>
#include <string.h>

#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "TestFiles.h"

using imagefiles::Bmp;
using imagefiles::Mvt;
using imagefiles::Png;
using testing_support::WriteFile;

namespace
{

// The 20 fields of the record, filename aside, in order.
std::vector<int> Fields(const DGIMAGEHDR* h)
{
    return {h->width,
            h->height,
            h->bpp,
            h->bytes_per_pixel,
            h->pitch,
            h->reserved1,
            h->data_offset,
            h->section_offset[0],
            h->section_offset[1],
            h->section_offset[2],
            h->ori_width,
            h->ori_height,
            h->reserved2[0],
            h->reserved2[1],
            h->reserved2[2],
            h->reserved2[3],
            h->reserved2[4],
            h->sub_type,
            h->ENUM_IMG_TYPE};
}

class ImageHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("images"); }
    std::string Path(const std::string& name) { return dir + "/" + name; }

    // Reads a bitmap/Mvt header of these bytes; HR_FAIL leaves *out null.
    HRESULT Read(const std::string& bytes, DGIMAGEHDR** out, std::string* print = nullptr)
    {
        std::string path = Path("image.bin");
        WriteFile(path, bytes);
        testing::internal::CaptureStdout();
        HRESULT r = DG_GetBmpHeader(path.c_str(), out);
        std::string text = testing::internal::GetCapturedStdout();
        if (print)
            *print = text;
        return r;
    }

    std::string dir;
};

struct BmpCase {
    const char* name;
    std::string bytes;
    std::vector<int> fields; // width .. ENUM_IMG_TYPE
};

TEST_F(ImageHeaderTest, BitmapsAndMvtHeaders)
{
    std::string tagged = Bmp(7, 5, 24);
    tagged[0] = 'X', tagged[1] = 'Y';
    tagged[6] = (char)0x2C, tagged[7] = 0x01; // original width 300
    tagged[8] = 'M', tagged[9] = 'V';
    std::string bmWithTag = Bmp(7, 5, 24);
    bmWithTag[6] = 9, bmWithTag[8] = 'M', bmWithTag[9] = 'V';
    std::string topDown = Bmp(4, -3, 32);
    const BmpCase cases[] = {
        {"24-bit, 10 wide: pitch 32",
         Bmp(10, 4, 24),
         {10, 4, 24, 3, 32, 0, 54, 0, 0, 0, 10, 4, 0, 0, 0, 0, 0, 0, 0}},
        {"32-bit, 10 wide: pitch 40",
         Bmp(10, 4, 32),
         {10, 4, 32, 4, 40, 0, 54, 0, 0, 0, 10, 4, 0, 0, 0, 0, 0, 0, 0}},
        {"8-bit, 3 wide: pitch 4",
         Bmp(3, 2, 8),
         {3, 2, 8, 1, 4, 0, 54, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"odd width 16-bit",
         Bmp(5, 1, 16),
         {5, 1, 16, 2, 12, 0, 54, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"12-byte DIB header",
         Bmp(300, 2, 24, true),
         {300, 2, 24, 3, 900, 0, 26, 0, 0, 0, 300, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"top-down keeps the sign",
         topDown,
         {4, -3, 32, 4, 16, 0, 54, 0, 0, 0, 4, -3, 0, 0, 0, 0, 0, 0, 0}},
        {"tagged bitmap", tagged, {7, 5, 24, 3, 24, 0, 54, 0, 0, 0, 300, 5, 0, 0, 0, 0, 0, 2, 0}},
        {"BM wins over MV at 8",
         bmWithTag,
         {7, 5, 24, 3, 24, 0, 54, 0, 0, 0, 7, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"MV format 4",
         Mvt(4, 100, 20, 120, 30, 0, 0, 0),
         {100, 20, 16, 2, 200, 0, 32, 32, 32, 32, 120, 30, 0, 0, 0, 0, 0, 1, 0}},
        {"MV format 5, sections",
         Mvt(5, 100, 20, 100, 20, 1000, 0, 50),
         {100, 20, 32, 4, 400, 0, 32, 1032, 1032, 1082, 100, 20, 0, 0, 0, 0, 0, 1, 0}},
        {"MV widest",
         Mvt(0, 65535, 65535, 1, 2, 0, 7, 0),
         {65535, 65535, 32, 4, 262140, 0, 32, 32, 39, 39, 1, 2, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = nullptr;
        std::string print;
        ASSERT_EQ(HR_OK, Read(c.bytes, &h, &print));
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(c.fields, Fields(h));
        EXPECT_EQ(Path("image.bin"), h->filename);
        EXPECT_EQ("DG_GetBmpHeader enter1111 filename=" + Path("image.bin") + "!\n", print);
        EXPECT_EQ(HR_OK, DG_FreeBmpHeader(h));
    }
}

TEST_F(ImageHeaderTest, RefusedFiles)
{
    std::string fourBit = Bmp(8, 2, 4);
    std::string shortMv = Mvt(4, 1, 1, 1, 1, 0, 0, 0).substr(0, 20);
    std::string hugeSections = Mvt(4, 1, 1, 1, 1, 0x7FFFFFF0u, 0x100, 0);
    std::string hugeWidth = Bmp(1, 1, 32);
    hugeWidth[18] = (char)0xFF, hugeWidth[19] = (char)0xFF, hugeWidth[20] = (char)0xFF,
    hugeWidth[21] = 0x7F;
    std::string negativeWidth = Bmp(1, 1, 32);
    negativeWidth[21] = (char)0x80;
    const struct {
        const char* name;
        std::string bytes;
        const char* extra; // printed before the refusal, if anything
    } cases[] = {
        {"neither tag", std::string(64, 'x'), ""},
        {"empty file", "", ""},
        {"BM cut before the DIB size", Bmp(4, 4, 24).substr(0, 16), ""},
        {"BM cut before the bit count", Bmp(4, 4, 24).substr(0, 28), ""},
        {"core header cut", Bmp(4, 4, 24, true).substr(0, 24), ""},
        {"MV cut", shortMv, ""},
        {"4 bits per pixel", fourBit,
         "void ComputePitch(int, int, int*, int*)(DrawBitmap2, 168 ): ASSERT(bpp >= 8) failed\n"},
        {"MV sections past 2 GiB", hugeSections, ""},
        {"pitch past 2 GiB", hugeWidth, ""},
        {"negative width", negativeWidth, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = reinterpret_cast<DGIMAGEHDR*>(0x1);
        std::string print;
        EXPECT_EQ(HR_FAIL, Read(c.bytes, &h, &print));
        EXPECT_EQ(nullptr, h);
        EXPECT_EQ("DG_GetBmpHeader enter1111 filename=" + Path("image.bin") + "!\n" + c.extra +
                      "[DrawBitmap2:378] bitmap header read fail.......(" + Path("image.bin") +
                      ").......\n",
                  print);
    }

    DGIMAGEHDR* h = reinterpret_cast<DGIMAGEHDR*>(0x1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_GetBmpHeader(Path("missing.bmp").c_str(), &h));
    EXPECT_EQ("DG_GetBmpHeader enter1111 filename=" + Path("missing.bmp") +
                  "!\nError opening file " + Path("missing.bmp") + ". \n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(reinterpret_cast<DGIMAGEHDR*>(0x1), h); // untouched
    EXPECT_EQ(HR_FAIL, DG_FreeBmpHeader(nullptr));
    EXPECT_EQ(HR_FAIL, DG_FreePngHeader(nullptr));
}

struct PngCase {
    const char* name;
    Png png;
    int bpp, bytesPerPixel;
    bool interlaced;
};

Png Make(int w, int h, int colourType, int depth, bool interlaced = false)
{
    Png p;
    p.width = w;
    p.height = h;
    p.colourType = colourType;
    p.bitDepth = depth;
    p.interlaced = interlaced;
    int channels = colourType == PNG_COLOR_TYPE_RGBA         ? 4
                   : colourType == PNG_COLOR_TYPE_RGB        ? 3
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                             : 1;
    size_t rowBytes = ((size_t)w * channels * depth + 7) / 8;
    p.data.assign(rowBytes * h, colourType == PNG_COLOR_TYPE_PALETTE ? 0x01 : 0x11);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        p.palette = {255, 0, 0, 0, 255, 0};
    return p;
}

TEST_F(ImageHeaderTest, PngHeaders)
{
    Png paletteTrns = Make(5, 3, PNG_COLOR_TYPE_PALETTE, 8);
    paletteTrns.trns = {0x80};
    const PngCase cases[] = {
        {"RGBA", Make(7, 3, PNG_COLOR_TYPE_RGBA, 8), 8, 4, false},
        {"RGB", Make(7, 3, PNG_COLOR_TYPE_RGB, 8), 8, 4, false},
        {"RGB 16-bit", Make(7, 3, PNG_COLOR_TYPE_RGB, 16), 8, 4, false},
        {"palette", Make(9, 2, PNG_COLOR_TYPE_PALETTE, 8), 8, 4, false},
        {"palette 2-bit", Make(9, 2, PNG_COLOR_TYPE_PALETTE, 2), 8, 4, false},
        {"grey", Make(6, 2, PNG_COLOR_TYPE_GRAY, 8), 8, 2, false},
        {"grey 1-bit", Make(13, 2, PNG_COLOR_TYPE_GRAY, 1), 8, 2, false},
        {"grey-alpha", Make(6, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8), 8, 2, false},
        {"interlaced", Make(20, 20, PNG_COLOR_TYPE_RGBA, 8, true), 8, 4, true},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path("image.png");
        ASSERT_TRUE(imagefiles::WritePng(path, c.png));
        DGIMAGEHDR* h = nullptr;
        bool interlaced = !c.interlaced;
        testing::internal::CaptureStdout();
        ASSERT_EQ(HR_OK, DG_GetPngHeader_int(path.c_str(), &h, &interlaced));
        EXPECT_EQ("DG_GetPngHeader_int filename" + path + "\nopen " + path + " OK!!!\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.interlaced, interlaced);
        int pitch = c.png.width * c.bytesPerPixel;
        EXPECT_EQ((std::vector<int>{c.png.width, c.png.height, c.bpp, c.bytesPerPixel, pitch, 0, 0,
                                    0, 0, 0, c.png.width, c.png.height, 0, 0, 0, 0, 0, 0, 1}),
                  Fields(h));
        EXPECT_EQ(path, h->filename);
        DG_FreePngHeader(h);

        char* p = const_cast<char*>(path.c_str());
        testing::internal::CaptureStdout();
        ASSERT_EQ(HR_OK, DG_GetPngHeader(p, &h));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.png.width, h->width);
        DG_FreeBmpHeader(h);
    }
    // A palette with transparency still yields four bytes per pixel.
    ASSERT_TRUE(imagefiles::WritePng(Path("t.png"), paletteTrns));
    DGIMAGEHDR* h = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, DG_GetPngHeader_int(Path("t.png").c_str(), &h, nullptr));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(4, h->bytes_per_pixel);
    DG_FreePngHeader(h);
}

TEST_F(ImageHeaderTest, PngRefusals)
{
    std::string good = Path("good.png");
    ASSERT_TRUE(imagefiles::WritePng(good, Make(8, 8, PNG_COLOR_TYPE_RGB, 8)));
    std::string bytes = testing_support::ReadFile(good);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a PNG", std::string(100, 'x')},
        {"cut inside IHDR", bytes.substr(0, 20)},
        {"signature only", bytes.substr(0, 8)},
        {"empty", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("bad.png"), c.bytes);
        DGIMAGEHDR* h = reinterpret_cast<DGIMAGEHDR*>(0x1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_FAIL, DG_GetPngHeader_int(Path("bad.png").c_str(), &h, nullptr));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(reinterpret_cast<DGIMAGEHDR*>(0x1), h);
    }
    DGIMAGEHDR* h = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_GetPngHeader_int(Path("none.png").c_str(), &h, nullptr));
    EXPECT_EQ("DG_GetPngHeader_int filename" + Path("none.png") + "\nfile " + Path("none.png") +
                  " not exist\n",
              testing::internal::GetCapturedStdout());
}

} // namespace
