// PNG drawing at the edges: headers older than the file, thin images over
// large boxes, coordinates at the ends of the int range, files replaced
// behind the decoded-image cache, and what the cache's shared surfaces and
// lock may see.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "DfbFixture.h"
#include "FileClock.h"
#include "HeapPeak.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "TestFiles.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;
using dfbtest::SurfaceRequests;
using imagefiles::Solid;

namespace
{

const uint32_t kBack = 0xFF203040;

// Opaque colour of source row r: every row its own.
uint32_t RowColour(int r)
{
    return 0xFF000000u | ((uint32_t)(r * 37 + 11) & 0xFF) << 16 |
           ((uint32_t)(r * 91 + 5) & 0xFF) << 8 | ((uint32_t)(r * 13 + 200) & 0xFF);
}

class PngEdgeTest : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        dir = testing_support::MakeTempDir("pngedge");
        DG_ImageCacheClear();
        limit = DG_ImageCacheLimit(8u << 20);
    }
    void TearDown() override
    {
        for (DGIMAGEHDR* h : headers)
            DG_FreePngHeader(h);
        DG_ImageCacheKeepSurfaces(false);
        DG_ImageCacheClear();
        DG_ImageCacheLimit(limit);
        // Probes still waiting for the cache's lock end once it is free.
        for (auto& f : probes)
            f.wait();
        dfbtest::ResetClock();
        DfbTest::TearDown();
    }
    std::string Path(const std::string& name) { return dir + "/" + name; }
    // Reads the header of the file as it is now (freed by the fixture); the
    // file is then drawn as one written long before.
    DGIMAGEHDR* Header(const std::string& path)
    {
        dfbtest::LetFileTimesSettle();
        DGIMAGEHDR* h = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_GetPngHeader(const_cast<char*>(path.c_str()), &h));
        testing::internal::GetCapturedStdout();
        if (h)
            headers.push_back(h);
        return h;
    }
    DGIMAGEHDR* Write(const std::string& name, const imagefiles::Png& png)
    {
        EXPECT_TRUE(imagefiles::WritePng(Path(name), png));
        return Header(Path(name));
    }
    // Replaces the file by another one renamed over it, as an update does.
    void RenameOver(const std::string& path, const imagefiles::Png& png)
    {
        ASSERT_TRUE(imagefiles::WritePng(path + ".new", png));
        ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
    }
    // True when the image cache's lock is free: another thread takes it
    // within a generous bound. A probe that is still waiting is ended at
    // the test's end.
    bool CacheLockFree()
    {
        probes.push_back(std::async(std::launch::async, [] { DG_ImageCacheBytes(); }));
        return probes.back().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }

    std::string dir;
    size_t limit = 0;
    std::vector<DGIMAGEHDR*> headers;
    std::vector<std::future<void>> probes;
};

HRESULT DrawScaled(IDirectFBSurface* s, rect_t box, bool keepAspect, DGIMAGEHDR* h,
                   _COLORKEYMODE keyMode = COLORKEY_NONE, unsigned key = 0)
{
    testing::internal::CaptureStdout();
    HRESULT r = DG_DrawPngCommon(s, box.x, box.y, box.w, box.h, keepAspect, h, 0, 0, h->width,
                                 h->height, keyMode, key, ALPHAMODE_2, 255, 0, nullptr, false);
    testing::internal::GetCapturedStdout();
    return r;
}

HRESULT DrawOwnSize(IDirectFBSurface* s, DGIMAGEHDR* h)
{
    testing::internal::CaptureStdout();
    HRESULT r = DG_DrawPng(s, 0, 0, h, nullptr);
    testing::internal::GetCapturedStdout();
    return r;
}

// A header read before its file was replaced by another of another size,
// whose pixels a draw at their own size then kept (or not), is refused
// where it asks for rows the image does not have; where the image has
// them, it draws them. Nothing is read past the image's rows.
TEST_F(PngEdgeTest, HeaderOlderThanTheImageReadsOnlyTheImagesRows)
{
    const uint32_t kOld = 0xFF11AA22, kNew = 0xFFCC3344;
    const struct {
        const char* name;
        int oldW, oldH, newW, newH;
        bool interlaced; // the new file
        bool kept;       // drawn at its own size first, so its pixels are kept
        rect_t box;
        bool keepAspect;
        HRESULT result;
    } cases[] = {
        {"taller header, kept, into 32x128",
         64,
         256,
         64,
         4,
         false,
         true,
         {0, 0, 32, 128},
         false,
         HR_FAIL},
        {"taller header, kept, keepAspect",
         64,
         256,
         64,
         4,
         false,
         true,
         {0, 0, 100, 100},
         true,
         HR_FAIL},
        {"wider header, kept", 256, 8, 16, 8, false, true, {0, 0, 128, 16}, false, HR_FAIL},
        {"taller header, interlaced, kept",
         64,
         256,
         64,
         4,
         true,
         true,
         {0, 0, 32, 128},
         false,
         HR_FAIL},
        {"taller header, interlaced, not kept",
         64,
         256,
         64,
         4,
         true,
         false,
         {0, 0, 32, 128},
         false,
         HR_FAIL},
        {"taller header, not kept", 64, 256, 64, 4, false, false, {0, 0, 32, 128}, false, HR_FAIL},
        // The image has every row the header asks for: its top part is drawn.
        {"shorter header, kept", 64, 4, 64, 256, false, true, {0, 0, 32, 8}, false, HR_OK},
        {"shorter header, interlaced, not kept",
         64,
         4,
         64,
         256,
         true,
         false,
         {0, 0, 32, 8},
         false,
         HR_OK},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DG_ImageCacheClear();
        const std::string path = Path("replaced.png");
        ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(c.oldW, c.oldH, Solid(kOld))));
        DGIMAGEHDR* old = Header(path);
        ASSERT_NE(nullptr, old);
        RenameOver(path, imagefiles::RgbaPng(c.newW, c.newH, Solid(kNew), c.interlaced));
        IDirectFBSurface* s = MakeSurface(300, 300, DSPF_ARGB, c.name);
        if (c.kept) {
            DGIMAGEHDR* fresh = Header(path);
            ASSERT_NE(nullptr, fresh);
            ASSERT_EQ(HR_OK, DrawOwnSize(s, fresh));
        }
        FillPixels(s, kBack);
        EXPECT_EQ(c.result, DrawScaled(s, c.box, c.keepAspect, old));
        Pixels p = ReadPixels(s);
        if (c.result == HR_FAIL) {
            EXPECT_TRUE(p.Solid(0, 0, 300, 300, kBack));
        } else {
            EXPECT_TRUE(p.Solid(c.box.x, c.box.y, c.box.w, c.box.h, kNew));
            EXPECT_EQ(300 * 300 - c.box.w * c.box.h, p.Count(0, 0, 300, 300, kBack));
        }
    }
}

// A strip a few rows high stretched over a large box draws, every source
// row on the target rows it covers, with no work surface taller than the
// box's visible part and memory a small multiple of the box.
TEST_F(PngEdgeTest, ThinStripOverALargeBoxDrawsWithinTheBox)
{
    const struct {
        int rows;     // source height of a 64-wide strip
        rect_t box;   // target box
        int surfaceH; // target surface 1280 wide
    } cases[] = {
        {1, {0, 0, 1280, 720}, 720},   {2, {0, 0, 1280, 720}, 720},   {3, {0, 0, 1280, 720}, 720},
        {4, {0, 0, 1280, 720}, 720},   {64, {0, 0, 1280, 720}, 720},  {65, {0, 0, 1280, 720}, 720},
        {130, {0, 0, 1280, 720}, 720}, {1, {0, 0, 1280, 20000}, 720}, {5, {100, 50, 64, 5000}, 720},
        {700, {0, 0, 64, 720}, 720},   {1, {0, 100, 1280, 1}, 720},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows into " + std::to_string(c.box.w) + "x" +
                     std::to_string(c.box.h));
        DGIMAGEHDR* h = Write(
            "strip" + std::to_string(c.rows) + ".png",
            imagefiles::RgbaPng(64, c.rows, [](int, int y) { return (RowColour(y) << 8) | 0xFF; }));
        ASSERT_NE(nullptr, h);
        IDirectFBSurface* s = MakeSurface(1280, c.surfaceH, DSPF_ARGB, "strip");
        FillPixels(s, kBack);
        SurfaceRequests requests;
        const HRESULT r = DrawScaled(s, c.box, false, h);
        std::string largest;
        for (auto& size : requests.sizes)
            if ((long long)size.first * size.second == requests.LargestPixels())
                largest = std::to_string(size.first) + "x" + std::to_string(size.second);
        EXPECT_EQ(HR_OK, r) << "largest surface asked for: " << largest;
        if (r != HR_OK)
            continue;
        const int visibleH = std::min(c.box.y + c.box.h, c.surfaceH) - c.box.y;
        const long long boxPixels = (long long)c.box.w * visibleH;
        EXPECT_LE(requests.TallestHeight(), std::max(visibleH, 64)) << largest;
        // Two work surfaces, the band and the stretch's temporary surface
        // (an eighth of the box each way).
        EXPECT_LE(requests.AllPixels(), 3 * boxPixels + 64 * 64);
        // Each target row shows the source row its centre falls in, or
        // (at an edge between two rows) its neighbour.
        Pixels p = ReadPixels(s);
        int wrong = 0;
        for (int y = 0; y < visibleH; ++y) {
            double at = (y + 0.5) * c.rows / c.box.h;
            int r = (int)at;
            uint32_t got = p.at(c.box.x + c.box.w / 2, c.box.y + y);
            bool ok = got == RowColour(r) || (r > 0 && got == RowColour(r - 1)) ||
                      (r + 1 < c.rows && got == RowColour(r + 1));
            ok = ok && p.Solid(c.box.x, c.box.y + y, c.box.w, 1, got);
            if (!ok && wrong++ < 5)
                ADD_FAILURE() << "target row " << y << ": " << std::hex << got << " want "
                              << RowColour(r);
        }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(1280 * c.surfaceH - c.box.w * visibleH, p.Count(0, 0, 1280, c.surfaceH, kBack));
    }
}

// Boxes reaching to the end of the int range draw their visible part.
TEST_F(PngEdgeTest, BoxesAtTheEndOfTheIntRangeDrawTheirVisiblePart)
{
    DGIMAGEHDR* h =
        Write("rows.png",
              imagefiles::RgbaPng(4, 4, [](int, int y) { return (RowColour(y) << 8) | 0xFF; }));
    ASSERT_NE(nullptr, h);
    const struct {
        const char* name;
        rect_t box;
        uint32_t colour; // of the visible part: the row covering it
    } cases[] = {
        {"height near INT_MAX", {0, 0, 16, INT_MAX - 15}, RowColour(0)},
        {"height INT_MAX", {8, 0, 16, INT_MAX}, RowColour(0)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* s = MakeSurface(64, 64, DSPF_ARGB, c.name);
        FillPixels(s, kBack);
        ASSERT_EQ(HR_OK, DrawScaled(s, c.box, false, h));
        Pixels p = ReadPixels(s);
        EXPECT_TRUE(p.Solid(c.box.x, 0, 16, 64, c.colour));
        EXPECT_EQ(64 * 64 - 16 * 64, p.Count(0, 0, 64, 64, kBack));
    }
}

// Opaque colour of source pixel (x, y): every pixel its own.
uint32_t PixelColour(int x, int y)
{
    return 0xFF000000u | (uint32_t)(x & 0x3FF) << 14 | (uint32_t)(y & 0x3F) << 8 |
           (uint32_t)((x * 7 + y * 13) & 0xFF);
}

// A box far wider than the surface (reaching past either side, up to the
// end of the int range) draws its visible part, each target pixel from the
// source pixel its centre falls in (or a neighbour), with work surfaces no
// wider than that part: memory follows what is drawn, not the box.
TEST_F(PngEdgeTest, WideBoxMostlyOffTheSurfaceDrawsItsVisiblePart)
{
    const struct {
        const char* name;
        int imageW, imageH;
        rect_t box;
        int surfaceW, surfaceH;
    } cases[] = {
        {"100,000 wide, centred", 64, 4, {-50000, 0, 100000, 720}, 1280, 720},
        {"100,000 wide from the left edge", 64, 4, {0, 10, 100000, 700}, 1280, 720},
        {"100,000 wide, its right end visible", 64, 8, {-98800, 0, 100000, 100}, 1280, 720},
        {"20,000,000 wide", 64, 4, {-10000000, 0, 20000000, 64}, 1280, 64},
        {"width near INT_MAX", 4, 4, {0, 0, INT_MAX - 3, 64}, 64, 64},
        {"reduced, both sides cut", 600, 8, {-200, 0, 300, 8}, 100, 8},
        {"enlarged, both sides cut", 600, 8, {-2000, 0, 5000, 8}, 1280, 8},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = Write("wide.png", imagefiles::RgbaPng(c.imageW, c.imageH, [](int x, int y) {
                                  return (PixelColour(x, y) << 8) | 0xFF;
                              }));
        ASSERT_NE(nullptr, h);
        IDirectFBSurface* s = MakeSurface(c.surfaceW, c.surfaceH, DSPF_ARGB, c.name);
        FillPixels(s, kBack);
        SurfaceRequests requests;
        const HRESULT r = DrawScaled(s, c.box, false, h);
        EXPECT_EQ(HR_OK, r);
        if (r != HR_OK)
            continue;
        const int64_t left = std::max<int64_t>(c.box.x, 0);
        const int64_t right = std::min<int64_t>((int64_t)c.box.x + c.box.w, c.surfaceW);
        const int visibleW = (int)(right - left);
        const int visibleH = std::min(c.box.y + c.box.h, c.surfaceH) - c.box.y;
        for (auto& size : requests.sizes)
            EXPECT_LE(size.first, std::max(visibleW, c.imageW))
                << "surface " << size.first << "x" << size.second;
        EXPECT_LE(requests.AllPixels(), 3LL * visibleW * visibleH + c.imageW * 64);
        // Each target pixel shows a source pixel that the target pixel or
        // one of its neighbours covers, or one beside that.
        auto covered = [](int64_t t, int64_t box, int image, int source) {
            const int64_t lo = (int64_t)std::floor((double)(t - 1) * image / box) - 1;
            const int64_t hi = (int64_t)std::floor((double)(t + 2) * image / box) + 1;
            return source >= lo && source <= hi;
        };
        Pixels p = ReadPixels(s);
        int wrong = 0;
        for (int y = c.box.y; y < c.box.y + visibleH; ++y)
            for (int x = (int)left; x < (int)right; ++x) {
                const uint32_t got = p.at(x, y);
                const int sx = (int)(got >> 14) & 0x3FF, sy = (int)(got >> 8) & 0x3F;
                const bool ok = sx < c.imageW && sy < c.imageH && got == PixelColour(sx, sy) &&
                                covered((int64_t)x - c.box.x, c.box.w, c.imageW, sx) &&
                                covered(y - c.box.y, c.box.h, c.imageH, sy);
                if (!ok && wrong++ < 5)
                    ADD_FAILURE() << "target (" << x << ", " << y << "): " << std::hex << got;
            }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(c.surfaceW * c.surfaceH - visibleW * visibleH,
                  p.Count(0, 0, c.surfaceW, c.surfaceH, kBack));
    }
}

// The copy between surfaces clips rectangles at the ends of the int range
// to both surfaces, or fails; its arithmetic never overflows.
TEST_F(PngEdgeTest, FormatConvAtTheEndsOfTheIntRange)
{
    const uint32_t kSrc = 0xFF7755AA;
    const struct {
        const char* name;
        int x, y, w, h, srcX, srcY;
        HRESULT result;
        rect_t copied; // in the destination
    } cases[] = {
        {"both far left, meeting at 0",
         INT_MIN + 10,
         0,
         INT_MAX,
         8,
         INT_MIN + 10,
         0,
         HR_OK,
         {0, 0, 9, 8}},
        {"both far up, meeting at 0",
         0,
         INT_MIN + 10,
         8,
         INT_MAX,
         0,
         INT_MIN + 10,
         HR_OK,
         {0, 0, 8, 9}},
        {"far left, source at 0", INT_MIN + 10, 0, INT_MAX, 8, 0, 0, HR_FAIL, {0, 0, 0, 0}},
        {"source past INT_MAX", -1, -1, 10, 10, INT_MAX, INT_MAX, HR_FAIL, {0, 0, 0, 0}},
        {"source before INT_MIN", 5, 5, 10, 10, INT_MIN, INT_MIN, HR_FAIL, {0, 0, 0, 0}},
        {"wide from far right", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, HR_FAIL, {0, 0, 0, 0}},
        {"reaching in from the left", -5, -3, 10, 10, 0, 0, HR_OK, {0, 0, 5, 7}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* dst = MakeSurface(20, 20, DSPF_ARGB, "dst");
        IDirectFBSurface* src = MakeSurface(20, 20, DSPF_ARGB, "src");
        FillPixels(dst, kBack);
        FillPixels(src, kSrc);
        EXPECT_EQ(c.result, DG_FormatConv(dst, c.x, c.y, c.w, c.h, src, c.srcX, c.srcY));
        Pixels p = ReadPixels(dst);
        EXPECT_TRUE(p.Solid(c.copied.x, c.copied.y, c.copied.w, c.copied.h, kSrc));
        EXPECT_EQ(20 * 20 - c.copied.w * c.copied.h, p.Count(0, 0, 20, 20, kBack));
    }
}

// A file replaced by another of the same size whose modification time is
// put back (cp -p, tar, rsync -t, or a coarse time stamp of the file
// system) is drawn anew by every drawer.
TEST_F(PngEdgeTest, FileReplacedKeepingSizeAndTimeIsDrawnAnew)
{
    const uint32_t kFirst = 0xFF2288CC, kSecond = 0xFFDD5511;
    enum Drawer { Direct, Provider, Scaled };
    enum How { RenamedOver, RewrittenInPlace };
    for (Drawer drawer : {Direct, Provider, Scaled})
        for (How how : {RenamedOver, RewrittenInPlace}) {
            SCOPED_TRACE(std::to_string((int)drawer) +
                         (how == RenamedOver ? " renamed" : " rewritten"));
            DG_ImageCacheClear();
            const std::string path = Path("same.png");
            imagefiles::Png first = imagefiles::RgbaPng(30, 20, Solid(kFirst));
            imagefiles::Png second = imagefiles::RgbaPng(30, 20, Solid(kSecond));
            ASSERT_TRUE(imagefiles::WritePng(path, first));
            DGIMAGEHDR* h = Header(path);
            ASSERT_NE(nullptr, h);
            IDirectFBSurface* s = MakeSurface(40, 30, DSPF_ARGB, "target");
            auto draw = [&] {
                FillPixels(s, kBack);
                testing::internal::CaptureStdout();
                HRESULT r =
                    drawer == Direct ? DG_DrawPng(s, 0, 0, h, nullptr)
                    : drawer == Provider
                        ? DG_DrawBitmap(s, 0, 0, h)
                        : DG_DrawPngCommon(s, 0, 0, 30, 20, true, h, 0, 0, 30, 20, COLORKEY_NONE, 0,
                                           ALPHAMODE_2, 255, 0, nullptr, false);
                testing::internal::GetCapturedStdout();
                EXPECT_EQ(HR_OK, r);
                return ReadPixels(s).at(15, 10);
            };
            ASSERT_EQ(kFirst, draw());
            struct stat before;
            ASSERT_EQ(0, stat(path.c_str(), &before));
            if (how == RenamedOver) {
                RenameOver(path, second);
            } else {
                ASSERT_TRUE(imagefiles::WritePng(path, second));
            }
            struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
            struct stat after;
            ASSERT_EQ(0, stat(path.c_str(), &after));
            ASSERT_EQ(before.st_size, after.st_size);
            EXPECT_EQ(kSecond, draw());
            EXPECT_EQ(kSecond, draw()); // and kept from then on
        }
}

// A path that names a FIFO (or a directory) in place of an image file,
// whether there from the start or put there after the header was read, is
// refused by every reader and drawer at once: nothing waits for a writer
// that never comes, and nothing is drawn.
TEST_F(PngEdgeTest, ImagePathThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const uint32_t kImage = 0xFF336699;
    enum Call { PngHeader, BmpHeader, Direct, Scaled, Provider, Stream };
    const struct {
        const char* name;
        Call call;
    } calls[] = {
        {"PNG header", PngHeader}, {"bitmap header", BmpHeader}, {"direct drawer", Direct},
        {"scaled path", Scaled},   {"image provider", Provider}, {"streaming decoder", Stream},
    };
    for (bool fifo : {true, false})
        for (auto& c : calls) {
            SCOPED_TRACE(std::string(c.name) + (fifo ? " on a FIFO" : " on a directory"));
            DG_ImageCacheClear();
            const std::string path = Path("special.png");
            ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(8, 8, Solid(kImage))));
            DGIMAGEHDR* h = Header(path);
            ASSERT_NE(nullptr, h);
            IDirectFBSurface* s = MakeSurface(40, 40, DSPF_ARGB, c.name);
            FillPixels(s, kBack);
            ASSERT_EQ(0, unlink(path.c_str()));
            ASSERT_EQ(0, fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700));
            char* name = const_cast<char*>(path.c_str());
            auto call = std::async(std::launch::async, [&] {
                DGIMAGEHDR* read = nullptr;
                dec_info_sw state;
                memset(&state, 0, sizeof state);
                HRESULT r = HR_FAIL;
                switch (c.call) {
                case PngHeader:
                    r = DG_GetPngHeader(name, &read);
                    break;
                case BmpHeader:
                    r = DG_GetBmpHeader(name, &read);
                    break;
                case Direct:
                    r = DG_DrawPng(s, 0, 0, h, nullptr);
                    break;
                case Scaled:
                    r = DG_DrawPngCommon(s, 0, 0, 32, 16, false, h, 0, 0, 8, 8, COLORKEY_NONE, 0,
                                         ALPHAMODE_2, 255, 0, nullptr, false);
                    break;
                case Provider:
                    r = DG_DrawBitmap(s, 0, 0, h);
                    break;
                case Stream:
                    r = open_decompress_PNG_File(name, &state, 0, 0, 0, 0);
                    if (r == HR_OK)
                        close_PNG_File(&state);
                    break;
                }
                if (read)
                    DG_FreeBmpHeader(read);
                return r;
            });
            const bool answered =
                call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            EXPECT_TRUE(answered);
            // A reader still waiting in open() is let go by a writer that
            // opens and closes the FIFO at once.
            while (call.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
                int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
            }
            EXPECT_EQ(HR_FAIL, call.get());
            EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 40, 40, kBack));
            ASSERT_EQ(0, fifo ? unlink(path.c_str()) : rmdir(path.c_str()));
        }
}

// Calls on surfaces the library made, recorded by replacing their function
// pointers. They are never put back: the library releases these surfaces.
struct Watched {
    int stateCalls = 0; // colour key, blitting flags, colour, Porter-Duff rule
    int releases = 0;
    decltype(IDirectFBSurface::Release) release;
    decltype(IDirectFBSurface::SetSrcColorKey) setKey;
    decltype(IDirectFBSurface::SetBlittingFlags) setFlags;
    decltype(IDirectFBSurface::SetColor) setColour;
    decltype(IDirectFBSurface::SetPorterDuff) setRule;
};
std::map<IDirectFBSurface*, Watched>& WatchedSurfaces()
{
    // Lives as long as the process: a surface may be released at its exit.
    static auto* m = new std::map<IDirectFBSurface*, Watched>;
    return *m;
}
// Run at every release of a watched surface, before it.
std::function<void()> g_onRelease;

void WatchSurface(IDirectFBSurface* s)
{
    Watched& w = WatchedSurfaces()[s];
    w = Watched{
        0, 0, s->Release, s->SetSrcColorKey, s->SetBlittingFlags, s->SetColor, s->SetPorterDuff};
    s->Release = [](IDirectFBSurface* self) -> DirectResult {
        Watched& w = WatchedSurfaces().at(self);
        ++w.releases;
        if (g_onRelease)
            g_onRelease();
        return w.release(self);
    };
    s->SetSrcColorKey = [](IDirectFBSurface* self, u8 r, u8 g, u8 b) {
        Watched& w = WatchedSurfaces().at(self);
        ++w.stateCalls;
        return w.setKey(self, r, g, b);
    };
    s->SetBlittingFlags = [](IDirectFBSurface* self, DFBSurfaceBlittingFlags f) {
        Watched& w = WatchedSurfaces().at(self);
        ++w.stateCalls;
        return w.setFlags(self, f);
    };
    s->SetColor = [](IDirectFBSurface* self, u8 r, u8 g, u8 b, u8 a) {
        Watched& w = WatchedSurfaces().at(self);
        ++w.stateCalls;
        return w.setColour(self, r, g, b, a);
    };
    s->SetPorterDuff = [](IDirectFBSurface* self, DFBSurfacePorterDuffRule rule) {
        Watched& w = WatchedSurfaces().at(self);
        ++w.stateCalls;
        return w.setRule(self, rule);
    };
}

// The surfaces the cache keeps over decoded pixels serve every draw as
// sources of blits only: no draw changes their state (a colour key set by
// one draw would apply to the next draw's blits from them). Surfaces over
// kept pixels that a draw makes for itself (released by it) are its own.
TEST_F(PngEdgeTest, KeptSurfacesAreOnlyBlittedFrom)
{
    const uint32_t kKey = 0xFFFF00FF;
    DGIMAGEHDR* h = Write("keyed.png", imagefiles::RgbaPng(10, 10, [](int x, int) {
                              return x < 5 ? 0xFF00FFFFu : 0xC03020FFu;
                          }));
    ASSERT_NE(nullptr, h);
    IDirectFBSurface* s = MakeSurface(100, 60, DSPF_ARGB, "target");
    DG_ImageCacheKeepSurfaces(true);
    WatchedSurfaces().clear();
    std::vector<IDirectFBSurface*> overKept;
    Pixels first;
    for (int i = 0; i < 3; ++i) {
        SurfaceRequests requests;
        requests.onCreate = [&](const DFBSurfaceDescription* d, IDirectFBSurface* made) {
            if (d->flags & DSDESC_PREALLOCATED) { // over pixels the cache holds
                overKept.push_back(made);
                WatchSurface(made);
            }
        };
        FillPixels(s, kBack);
        ASSERT_EQ(HR_OK, DrawScaled(s, {0, 0, 40, 40}, false, h, COLORKEY_SRC, kKey));
        ASSERT_EQ(HR_OK, DrawOwnSize(s, h));
        ASSERT_EQ(HR_OK, DrawScaled(s, {50, 0, 20, 20}, false, h));
        if (i == 0)
            first = ReadPixels(s);
        else
            EXPECT_EQ(first.words, ReadPixels(s).words);
    }
    int kept = 0;
    for (IDirectFBSurface* k : overKept) {
        const Watched& w = WatchedSurfaces().at(k);
        if (w.releases)
            continue; // the draw's own
        ++kept;
        EXPECT_EQ(0, w.stateCalls);
    }
    EXPECT_LE(1, kept) << overKept.size() << " surfaces over cached pixels";
}

// The cache makes and releases DirectFB surfaces outside its lock: a
// DirectFB call may block on another process, and a draw on another thread
// must not wait for it.
TEST_F(PngEdgeTest, CacheCallsDirectFBOutsideItsLock)
{
    enum Step { KeepingOff, ClearedAway, TrimmedAway, FileReplaced };
    for (Step step : {KeepingOff, ClearedAway, TrimmedAway, FileReplaced}) {
        SCOPED_TRACE(step);
        DG_ImageCacheClear();
        WatchedSurfaces().clear();
        const std::string path = Path("lock" + std::to_string((int)step) + ".png");
        ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(20, 10, Solid(0xFF445566))));
        DGIMAGEHDR* h = Header(path);
        ASSERT_NE(nullptr, h);
        IDirectFBSurface* s = MakeSurface(20, 10, DSPF_ARGB, "target");
        DG_ImageCacheKeepSurfaces(true);
        ASSERT_EQ(HR_OK, DrawOwnSize(s, h)); // decoded and kept
        bool freeAtCreate = true, freeAtRelease = true;
        int created = 0, released = 0;
        {
            SurfaceRequests requests;
            requests.beforeCreate = [&](const DFBSurfaceDescription* d) {
                if (d->flags & DSDESC_PREALLOCATED)
                    freeAtCreate = CacheLockFree() && freeAtCreate;
            };
            requests.onCreate = [&](const DFBSurfaceDescription* d, IDirectFBSurface* made) {
                if (!(d->flags & DSDESC_PREALLOCATED))
                    return;
                ++created;
                WatchSurface(made);
            };
            g_onRelease = [&] {
                ++released;
                freeAtRelease = CacheLockFree() && freeAtRelease;
            };
            ASSERT_EQ(HR_OK, DrawOwnSize(s, h)); // the kept surface made
            EXPECT_EQ(1, created);
            switch (step) {
            case KeepingOff:
                DG_ImageCacheKeepSurfaces(false);
                break;
            case ClearedAway:
                DG_ImageCacheClear();
                break;
            case TrimmedAway:
                DG_ImageCacheLimit(DG_ImageCacheLimit(0));
                break;
            case FileReplaced:
                RenameOver(path, imagefiles::RgbaPng(20, 10, Solid(0xFF998877)));
                dfbtest::LetFileTimesSettle();
                EXPECT_EQ(HR_OK, DrawOwnSize(s, h));
                break;
            }
        }
        g_onRelease = nullptr;
        EXPECT_TRUE(freeAtCreate);
        EXPECT_LE(1, released);
        EXPECT_TRUE(freeAtRelease);
        DG_ImageCacheKeepSurfaces(false);
        DG_ImageCacheClear();
    }
}

} // namespace

// ---- Which drawer draws a box --------------------------------------------------------

const uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// 0xRRGGBBAA of an image whose left half is red and right half blue.
std::function<uint32_t(int, int)> Halves(int width)
{
    return [width](int x, int) { return ((x < width / 2 ? kRed : kBlue) << 8) | 0xFFu; };
}

// The ARGB colour of each quarter of an image: top left, top right, bottom
// left, bottom right.
const uint32_t kQuarters[4] = {kRed, kBlue, 0xFF00FF00, 0xFFFFFFFF};

// 0xRRGGBBAA of an image of those quarters.
std::function<uint32_t(int, int)> Quarters(int width, int height)
{
    return [width, height](int x, int y) {
        return (kQuarters[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)] << 8) | 0xFFu;
    };
}

// The two screens the host draws on: widgets in 1280x720, on a surface of
// the same size or of 1920x1080.
struct Screen {
    const char* name;
    int srcX, dstX, srcY, dstY;
};
const Screen kScreens[] = {{"720p", 1, 1, 1, 1}, {"1080p", 1280, 1920, 720, 1080}};

// The direct drawer copies the whole image at its own size: it draws a box
// only where the source rectangle is the whole image and the box on the
// surface (after the coordinate scale) is the image's size. Every other box
// (the top half of an image into a box of the image's size too) shows its
// source rectangle stretched over the box on the surface.
TEST_F(PngEdgeTest, DirectDrawerOnlyWhereTheBoxOnTheSurfaceIsTheWholeImage)
{
    const struct {
        const char* name;
        int imageW, imageH;
        rect_t src;
        rect_t box;    // in widget coordinates
        rect_t at720;  // the box on the surface at 720p
        rect_t at1080; // at 1080p
        bool direct720, direct1080;
    } cases[] = {
        {"right half into the image's size",
         64,
         32,
         {32, 0, 32, 32},
         {10, 10, 64, 32},
         {10, 10, 64, 32},
         {15, 15, 96, 48},
         false,
         false},
        {"right half into one column more",
         64,
         32,
         {32, 0, 32, 32},
         {10, 10, 65, 32},
         {10, 10, 65, 32},
         {15, 15, 97, 48},
         false,
         false},
        {"top half into the image's size",
         64,
         32,
         {0, 0, 64, 16},
         {10, 10, 64, 32},
         {10, 10, 64, 32},
         {15, 15, 96, 48},
         false,
         false},
        {"whole image into its size",
         100,
         100,
         {0, 0, 100, 100},
         {100, 100, 100, 100},
         {100, 100, 100, 100},
         {150, 150, 150, 150},
         true,
         false},
        {"whole image into one column more",
         100,
         100,
         {0, 0, 100, 100},
         {100, 100, 101, 100},
         {100, 100, 101, 100},
         {150, 150, 151, 150},
         false,
         false},
        {"whole image into its size on the 1080p surface",
         100,
         100,
         {0, 0, 100, 100},
         {100, 100, 67, 67},
         {100, 100, 67, 67},
         {150, 150, 100, 100},
         false,
         true},
        {"whole image, cut by the surface's left side",
         100,
         100,
         {0, 0, 100, 100},
         {-20, 4, 100, 100},
         {-20, 4, 100, 100},
         {-30, 6, 150, 150},
         true,
         false},
    };
    for (const Screen& screen : kScreens)
        for (auto& c : cases) {
            SCOPED_TRACE(testing::Message() << screen.name << ", " << c.name);
            Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
            const bool hd = screen.dstX != 1;
            const rect_t on = hd ? c.at1080 : c.at720;
            const bool direct = hd ? c.direct1080 : c.direct720;
            DGIMAGEHDR* h =
                Write("quarters.png",
                      imagefiles::RgbaPng(c.imageW, c.imageH, Quarters(c.imageW, c.imageH)));
            ASSERT_NE(nullptr, h);
            const int sw = hd ? 1920 : 1280, sh = hd ? 1080 : 720;
            IDirectFBSurface* s = MakeSurface(sw, sh, DSPF_ARGB, c.name);
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            EXPECT_EQ(HR_OK, DG_DrawPngEx1(s, c.box.x, c.box.y, c.box.w, c.box.h, h, c.src.x,
                                           c.src.y, c.src.w, c.src.h, COLORKEY_NONE, 0, ALPHAMODE_2,
                                           255, 0, nullptr));
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(direct, out.find("+++++++++++++++++++++++++++++\n") != std::string::npos);
            // Each pixel of the box shows the quarter its source column and
            // row are in (one column or row of slack where they meet);
            // nothing outside.
            Pixels p = ReadPixels(s);
            const int left = std::max(on.x, 0), right = std::min(on.x + on.w, sw);
            const int top = std::max(on.y, 0), bottom = std::min(on.y + on.h, sh);
            int wrong = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const double column = c.src.x + (x - on.x + 0.5) * c.src.w / on.w;
                    const double row = c.src.y + (y - on.y + 0.5) * c.src.h / on.h;
                    const double fromMiddle = column - c.imageW / 2;
                    const double fromCentreRow = row - c.imageH / 2;
                    const uint32_t got = p.at(x, y);
                    const bool edge = std::fabs(fromMiddle) < 1.5 || std::fabs(fromCentreRow) < 1.5;
                    const bool ok =
                        edge
                            ? std::count(kQuarters, kQuarters + 4, got) == 1
                            : got ==
                                  kQuarters[(fromCentreRow < 0 ? 0 : 2) + (fromMiddle < 0 ? 0 : 1)];
                    if (!ok && wrong++ < 5)
                        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << got;
                }
            EXPECT_EQ(0, wrong);
            EXPECT_EQ(sw * sh - (right - left) * (bottom - top), p.Count(0, 0, sw, sh, kBack));
            // Where the direct drawer draws, the scaled path (keepAspect on a
            // box of the image's shape keeps the box) draws the same picture.
            if (direct) {
                IDirectFBSurface* scaled = MakeSurface(sw, sh, DSPF_ARGB, "scaled");
                FillPixels(scaled, kBack);
                EXPECT_EQ(HR_OK, DrawScaled(scaled, c.box, true, h));
                EXPECT_TRUE(ReadPixels(scaled).words == p.words);
            }
            DG_ImageCacheClear();
        }
}

// The caller's colour key takes no part where the direct drawer draws, at
// every scale: a keyed draw whose box on the surface is the image's size
// copies every pixel, the key colour included; in every other box the key
// colour's pixels leave the target as it was. Under the host's 1080p scale
// that is a 300x300 image drawn into a 200x200 widget box; a 300x300 box
// leaves them out.
TEST_F(PngEdgeTest, KeyedDrawAtTheImagesSurfaceSizeCopiesTheKeyColour)
{
    const uint32_t kMagenta = 0xFFFF00FF;
    const struct {
        const char* name;
        int box; // widget coordinates, square
        bool keyCopied720, keyCopied1080;
    } cases[] = {{"200x200 box", 200, false, true}, {"300x300 box", 300, true, false}};
    // The left third magenta, the rest red.
    DGIMAGEHDR* h = Write("keyed.png", imagefiles::RgbaPng(300, 300, [](int x, int) {
                              return ((x < 100 ? kMagenta : kRed) << 8) | 0xFFu;
                          }));
    ASSERT_NE(nullptr, h);
    for (const Screen& screen : kScreens)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << screen.name << ", " << c.name);
            Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
            const bool hd = screen.dstX != 1;
            const int sw = hd ? 1920 : 1280, sh = hd ? 1080 : 720;
            IDirectFBSurface* s = MakeSurface(sw, sh, DSPF_ARGB, c.name);
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            const HRESULT r = DG_DrawPngEx1(s, 20, 20, c.box, c.box, h, 0, 0, 300, 300,
                                            COLORKEY_SRC, kMagenta, ALPHAMODE_2, 255, 0, nullptr);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(HR_OK, r);
            const int on = Scale::AdjustW(c.box), at = Scale::AdjustX(20);
            Pixels p = ReadPixels(s);
            const int magenta = p.Count(0, 0, sw, sh, kMagenta);
            const int red = p.Count(0, 0, sw, sh, kRed);
            if (hd ? c.keyCopied1080 : c.keyCopied720) {
                EXPECT_EQ(100 * 300, magenta);
                EXPECT_EQ(200 * 300, red);
                EXPECT_TRUE(p.Solid(at, at, 100, 300, kMagenta));
            } else {
                EXPECT_EQ(0, magenta);
                EXPECT_GT(red, on * on / 2);
                EXPECT_TRUE(p.Solid(at, at, on / 4, on, kBack));
            }
            EXPECT_EQ(sw * sh - on * on,
                      p.Count(0, 0, sw, sh, kBack) - p.Count(at, at, on, on, kBack));
            DG_ImageCacheClear();
        }
}

// An image wider than DirectFB's widest surface is refused, by its header
// or by the file it turned out to be, with the limit named and before any
// surface is asked for; one of that width is drawn.
TEST_F(PngEdgeTest, ImageWiderThanTheWidestSurfaceIsRefusedUpFront)
{
    const struct {
        const char* name;
        int headerW; // of the file when its header was read
        int imageW;  // of the file drawn
        rect_t box;
        bool drawn;
    } cases[] = {
        {"30000 wide into 300", 30000, 30000, {0, 0, 300, 2}, false},
        {"30000 wide at its size", 30000, 30000, {0, 0, 30000, 2}, false},
        {"header 300 wide, the file 30000", 300, 30000, {0, 0, 200, 2}, false},
        {"header 300 wide at its size, the file 30000", 300, 30000, {0, 0, 300, 2}, false},
        {"20480 wide into 300", 20480, 20480, {0, 0, 300, 2}, true},
        {"20480 wide at its size", 20480, 20480, {0, 0, 20480, 2}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = Write("wide.png", imagefiles::RgbaPng(c.headerW, 2, Halves(c.headerW)));
        ASSERT_NE(nullptr, h);
        if (c.imageW != c.headerW)
            RenameOver(Path("wide.png"), imagefiles::RgbaPng(c.imageW, 2, Halves(c.imageW)));
        IDirectFBSurface* s = MakeSurface(320, 4, DSPF_ARGB, c.name);
        FillPixels(s, kBack);
        SurfaceRequests requests;
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawPngEx1(s, c.box.x, c.box.y, c.box.w, c.box.h, h, 0, 0, c.headerW,
                                        2, COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string refusal =
            "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is wider than 20480 !!\n";
        Pixels p = ReadPixels(s);
        if (c.drawn) {
            EXPECT_EQ(HR_OK, r);
            EXPECT_EQ(std::string::npos, out.find(refusal));
            EXPECT_TRUE(p.Solid(0, 0, 2, 2, kRed));
            // At its own size the surface shows the left (red) half only.
            EXPECT_TRUE(p.Solid(c.box.w > 320 ? 318 : 298, 0, 2, 2, c.box.w > 320 ? kRed : kBlue));
        } else {
            EXPECT_EQ(HR_FAIL, r);
            EXPECT_NE(std::string::npos, out.find(refusal)) << out;
            EXPECT_TRUE(requests.sizes.empty()) << requests.sizes.size() << " surfaces asked for";
            EXPECT_EQ(320 * 4, p.Count(0, 0, 320, 4, kBack));
        }
        DG_ImageCacheClear();
    }
    // The streaming decoder makes no surface: it delivers the wide file
    // whole, its size and then every pixel.
    const std::string wide = Path("wide.png");
    ASSERT_TRUE(imagefiles::WritePng(wide, imagefiles::RgbaPng(30000, 2, Halves(30000))));
    dec_info_sw state;
    memset(&state, 0, sizeof state);
    testing::internal::CaptureStdout();
    ASSERT_EQ(HR_OK, open_decompress_PNG_File(const_cast<char*>(wide.c_str()), &state, 0, 0, 0, 0));
    std::string delivered;
    char buf[4096];
    for (int n; (n = read_PNG_Data(&state, buf, sizeof buf)) > 0;)
        delivered.append(buf, n);
    close_PNG_File(&state);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(8u + 30000 * 2 * 4, delivered.size());
}

// An image taller than DirectFB's tallest surface, drawn at its own size
// and kept by the cache, is drawn again from the cache band by band.
TEST_F(PngEdgeTest, CachedImageTallerThanTheTallestSurfaceDrawsAgain)
{
    DGIMAGEHDR* h =
        Write("tall.png",
              imagefiles::RgbaPng(8, 30000, [](int, int y) { return (RowColour(y) << 8) | 0xFF; }));
    ASSERT_NE(nullptr, h);
    IDirectFBSurface* s = MakeSurface(16, 64, DSPF_ARGB);
    for (int draw = 0; draw < 3; ++draw) {
        SCOPED_TRACE(draw);
        FillPixels(s, kBack);
        EXPECT_EQ(HR_OK, DrawOwnSize(s, h));
        EXPECT_GT(DG_ImageCacheBytes(), 8u * 30000 * 4); // kept
        Pixels p = ReadPixels(s);
        for (int y = 0; y < 64; ++y)
            EXPECT_TRUE(p.Solid(0, y, 8, 1, RowColour(y))) << "row " << y;
        EXPECT_EQ(8 * 64, p.Count(8, 0, 8, 64, kBack));
    }
}

// A box is drawn where it lies on the surface, after the coordinate scale:
// a box past the surface's side in widget coordinates that the scale brings
// onto the surface is drawn, and one the scale takes off it is refused as
// the box of no visible pixel is, by either drawer.
TEST_F(PngEdgeTest, BoxIsClippedWhereTheScalePutsItOnTheSurface)
{
    const struct {
        const char* name;
        Screen scale;
        int surfaceW, surfaceH;
        rect_t box, on; // in widget coordinates; on the surface (empty: refused)
        bool direct;
    } cases[] = {
        {"1080p widgets on 720p, own size",
         {"", 1920, 1280, 1080, 720},
         1280,
         720,
         {1500, 600, 90, 90},
         {1000, 400, 60, 60},
         true},
        {"1080p widgets on 720p, scaled",
         {"", 1920, 1280, 1080, 720},
         1280,
         720,
         {1500, 600, 120, 60},
         {1000, 400, 80, 40},
         false},
        {"720p widgets on 1080p, own size past the side",
         {"", 1280, 1920, 720, 1080},
         1920,
         1080,
         {1900, 0, 40, 40},
         {0, 0, 0, 0},
         true},
        {"720p widgets on 1080p, scaled past the side",
         {"", 1280, 1920, 720, 1080},
         1920,
         1080,
         {1900, 0, 50, 40},
         {0, 0, 0, 0},
         false},
    };
    DGIMAGEHDR* h = Write("red.png", imagefiles::RgbaPng(60, 60, Solid(kRed)));
    ASSERT_NE(nullptr, h);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scale::SetCoeff(c.scale.srcX, c.scale.dstX, c.scale.srcY, c.scale.dstY);
        IDirectFBSurface* s = MakeSurface(c.surfaceW, c.surfaceH, DSPF_ARGB, c.name);
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawPngEx1(s, c.box.x, c.box.y, c.box.w, c.box.h, h, 0, 0, 60, 60,
                                        COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.direct, out.find("+++++++++++++++++++++++++++++\n") != std::string::npos);
        Pixels p = ReadPixels(s);
        const int drawn = c.on.w * c.on.h;
        if (drawn) {
            EXPECT_EQ(HR_OK, r);
            EXPECT_TRUE(p.Solid(c.on.x, c.on.y, c.on.w, c.on.h, kRed));
        } else {
            EXPECT_EQ(HR_FAIL, r);
            EXPECT_NE(std::string::npos, out.find("Invalid dest rectangle!\n")) << out;
        }
        EXPECT_EQ(c.surfaceW * c.surfaceH - drawn, p.Count(0, 0, c.surfaceW, c.surfaceH, kBack));
    }
}

// The three ways an image file is read: the direct drawer, the scaled path
// and the streaming decoder.
enum class Reading { Direct, Scaled, Stream };
const struct {
    const char* name;
    Reading reading;
} kReadings[] = {
    {"direct drawer", Reading::Direct},
    {"scaled path", Reading::Scaled},
    {"streaming decoder", Reading::Stream},
};

HRESULT ReadImage(Reading reading, IDirectFBSurface* s, DGIMAGEHDR* h)
{
    switch (reading) {
    case Reading::Direct:
        return DG_DrawPng(s, 0, 0, h, nullptr);
    case Reading::Scaled:
        return DG_DrawPngCommon(s, 0, 0, 1, 100, false, h, 0, 0, (unsigned)h->width,
                                (unsigned)h->height, COLORKEY_NONE, 0, ALPHAMODE_2, 255, 0, nullptr,
                                false);
    case Reading::Stream:
        dec_info_sw state;
        memset(&state, 0, sizeof state);
        if (open_decompress_PNG_File(h->filename, &state, 0, 0, 0, 0) != HR_OK)
            return HR_FAIL;
        close_PNG_File(&state);
        return HR_OK;
    }
    return HR_FAIL;
}

// An interlaced image is held whole while it is read: its pixels in one
// block and a table of pointers to its rows, whatever its shape. A
// 1 x 1,000,000 image costs its 4 MB of pixels and an 8 MB table, and no
// more than that where the file holds its header only (libpng finds the
// rows missing after the buffers are made).
TEST_F(PngEdgeTest, InterlacedImageCostsItsPixelsAndItsRowTable)
{
    const int kRows = 1000000;
    const std::string whole = Path("interlaced.png"), cut = Path("header-only.png");
    ASSERT_TRUE(imagefiles::WritePng(
        whole, imagefiles::RgbaPng(
                   1, kRows, [](int, int y) { return (RowColour(y) << 8) | 0xFF; }, true)));
    // Signature, IHDR, and the first 28 bytes of the first IDAT.
    testing_support::WriteFile(cut, testing_support::ReadFile(whole).substr(0, 69));
    DG_ImageCacheLimit(0); // the reading's own memory: nothing kept
    const size_t kPixels = (size_t)kRows * 4, kTable = (size_t)kRows * sizeof(void*);
    IDirectFBSurface* s = MakeSurface(16, 720, DSPF_ARGB);
    for (const std::string& path : {whole, cut})
        for (auto& r : kReadings) {
            const bool complete = path == whole;
            SCOPED_TRACE(std::string(r.name) + (complete ? ", whole file" : ", header only"));
            DGIMAGEHDR* h = Header(path);
            ASSERT_NE(nullptr, h);
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            heappeak::Start();
            const HRESULT result = ReadImage(r.reading, s, h);
            const heappeak::Usage used = heappeak::Stop();
            testing::internal::GetCapturedStderr();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(complete ? HR_OK : HR_FAIL, result);
            printf("[ heap     ] %s, %s: peak %zu bytes, %zu allocations, %lld bytes kept\n",
                   r.name, complete ? "whole file" : "header only", used.peakBytes,
                   used.allocations, used.heldBytes);
            EXPECT_LE(used.peakBytes, kPixels + kTable + (1u << 20));
            EXPECT_LT(used.allocations, 10000u);
            // The pixels are given back (DirectFB's own threads allocate
            // meanwhile: some slack).
            EXPECT_LT(used.heldBytes, 1 << 20);
            if (complete && r.reading == Reading::Direct) {
                const Pixels p = ReadPixels(s);
                for (int y = 0; y < 720; ++y)
                    EXPECT_EQ(RowColour(y), p.at(0, y)) << "row " << y;
            }
        }
}

// Without memory for an interlaced image's block of pixels, or for its
// table of rows, the reading fails and gives back what it took.
TEST_F(PngEdgeTest, InterlacedImageWithoutMemoryForItsRowsFails)
{
    if (!heappeak::CanRefuse())
        GTEST_SKIP() << "allocations cannot be refused under a sanitizer";
    const int kRows = 250000; // pixels 1,000,000 bytes, the table 4 or 8 bytes a row
    const size_t kBlock = kRows * 4u, kTable = kRows * sizeof(void*);
    const std::string path = Path("interlaced.png");
    ASSERT_TRUE(imagefiles::WritePng(
        path, imagefiles::RgbaPng(
                  1, kRows, [](int, int y) { return (RowColour(y) << 8) | 0xFF; }, true)));
    DG_ImageCacheLimit(0);
    IDirectFBSurface* s = MakeSurface(16, 720, DSPF_ARGB);
    // The block is asked for first: where the table is no smaller (4-byte
    // pointers), the block is let through and the table refused.
    const struct {
        const char* name;
        size_t refusedFrom, passing;
    } shortages[] = {{"no block of pixels", kBlock * 7 / 10, 0},
                     {"no table of rows", kTable, kTable <= kBlock ? 1u : 0u}};
    for (auto& shortage : shortages)
        for (auto& r : kReadings) {
            SCOPED_TRACE(std::string(r.name) + ", " + shortage.name);
            DGIMAGEHDR* h = Header(path);
            ASSERT_NE(nullptr, h);
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            heappeak::Start();
            heappeak::RefuseFrom(shortage.refusedFrom, shortage.passing);
            const HRESULT result = ReadImage(r.reading, s, h);
            const heappeak::Usage used = heappeak::Stop();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(HR_FAIL, result);
            EXPECT_LT(used.heldBytes, 512 << 10); // the pixels given back
            EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 16, 720, kBack));
        }
}

// libpng reads no image of more than 1,000,000 rows. The library refuses
// one, with its own message naming the limit, before libpng is asked: the
// header reader and the streaming decoder on such a file, and the drawers
// on a header that claims it. An image of 1,000,000 rows is drawn.
TEST_F(PngEdgeTest, ImageTallerThanLibpngReadsIsRefusedWithTheLimitNamed)
{
    const std::string kTaller =
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is taller than 1000000 !!\n";
    auto rows = [](int, int y) { return (RowColour(y) << 8) | 0xFF; };
    const std::string tall = Path("tall.png"), limit = Path("limit.png");
    ASSERT_TRUE(imagefiles::WritePng(tall, imagefiles::RgbaPng(1, 1000001, rows)));
    ASSERT_TRUE(imagefiles::WritePng(limit, imagefiles::RgbaPng(1, 1000000, rows)));
    {
        SCOPED_TRACE("header reader and streaming decoder");
        DGIMAGEHDR* h = nullptr;
        dec_info_sw state;
        memset(&state, 0, sizeof state);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(HR_FAIL, DG_GetPngHeader(const_cast<char*>(tall.c_str()), &h));
        EXPECT_EQ(HR_FAIL,
                  open_decompress_PNG_File(const_cast<char*>(tall.c_str()), &state, 0, 0, 0, 0));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, h);
        EXPECT_NE(std::string::npos, out.find(kTaller + "DG_GetPngHeader_int")) << out;
        EXPECT_EQ(kTaller.size(), out.size() - out.rfind(kTaller)) << out;
        EXPECT_EQ("", err); // libpng was not asked
    }
    // Drawn: the header of the 1,000,000-row image; refused: the same
    // header claiming one row more.
    IDirectFBSurface* s = MakeSurface(16, 720, DSPF_ARGB);
    for (bool claimsMore : {false, true})
        for (auto& r : kReadings) {
            if (r.reading == Reading::Stream)
                continue; // reads its own header: above
            SCOPED_TRACE(std::string(r.name) + (claimsMore ? ", 1000001 rows" : ", 1000000 rows"));
            DGIMAGEHDR* h = Header(limit);
            ASSERT_NE(nullptr, h);
            if (claimsMore)
                h->height = h->ori_height = 1000001;
            FillPixels(s, kBack);
            SurfaceRequests requests;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const HRESULT result = ReadImage(r.reading, s, h);
            const std::string err = testing::internal::GetCapturedStderr();
            const std::string out = testing::internal::GetCapturedStdout();
            const Pixels p = ReadPixels(s);
            EXPECT_EQ("", err);
            if (claimsMore) {
                EXPECT_EQ(HR_FAIL, result);
                EXPECT_EQ(kTaller, out);
                EXPECT_TRUE(requests.sizes.empty());
                EXPECT_TRUE(p.Solid(0, 0, 16, 720, kBack));
            } else {
                EXPECT_EQ(HR_OK, result) << out;
                EXPECT_EQ(std::string::npos, out.find(kTaller));
                // At its own size, rows 0-719 as they are; scaled, the box
                // of 100 rows filled.
                const bool scaled = r.reading == Reading::Scaled;
                for (int y = 0; y < 720 && !scaled; ++y)
                    EXPECT_EQ(RowColour(y), p.at(0, y)) << "row " << y;
                EXPECT_EQ(scaled ? 100 : 720, 720 - p.Count(0, 0, 1, 720, kBack));
            }
            DG_ImageCacheClear();
        }
    // And through DirectFB's provider, a header claiming a tall image.
    DGIMAGEHDR* h = Header(limit);
    ASSERT_NE(nullptr, h);
    h->height = h->ori_height = 1000001;
    FillPixels(s, kBack);
    SurfaceRequests requests;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, 0, 0, h));
    EXPECT_EQ(kTaller, testing::internal::GetCapturedStdout());
    EXPECT_TRUE(requests.sizes.empty());
    // Only a PNG's own header is judged so: a file without the signature,
    // or whose first chunk is not the header, fails without the limit named
    // whatever its bytes where the height would be.
    const std::string png = testing_support::ReadFile(tall);
    std::string unsigned_ = png, otherChunk = png;
    unsigned_[0] = 'X';
    otherChunk.replace(12, 4, "tEXt");
    for (const std::string* bytes : {&unsigned_, &otherChunk}) {
        SCOPED_TRACE(bytes == &unsigned_ ? "no signature" : "first chunk not the header");
        const std::string path = Path("not-a-header.png");
        testing_support::WriteFile(path, *bytes);
        DGIMAGEHDR* none = nullptr;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(HR_FAIL, DG_GetPngHeader(const_cast<char*>(path.c_str()), &none));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find(kTaller));
    }
}
